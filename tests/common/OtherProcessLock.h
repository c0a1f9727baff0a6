#pragma once

// Another process trying the lock that the product's lock files carry, for tests of the lock
// between processes. One implementation per platform (tests/common/linux, tests/common/windows).
#include <juce_core/juce_core.h>

namespace vellmox::test
{
// What another process gets when it tries, without waiting, to take the lock on the lock file.
enum class OtherProcessLock
{
    taken,
    heldElsewhere,
    notTried // the other process did not run, or found no lock file
};

OtherProcessLock tryLockInOtherProcess (const juce::File& lockFile);
} // namespace vellmox::test
