// The other process is util-linux flock(1), which exits 1 when it cannot take the lock (here 7).
#include "tests/common/OtherProcessLock.h"
#include "library/ChildProcess.h"

namespace vellmox::test
{
OtherProcessLock tryLockInOtherProcess (const juce::File& lockFile)
{
    ScannerChildProcess child;

    if (! child.start ({ "/usr/bin/flock", "-n", "-E", "7", lockFile.getFullPathName(), "/bin/true" }))
        return OtherProcessLock::notTried;

    child.readAllProcessOutput (10000);
    const auto code = child.getExitCode();
    return code == 0 ? OtherProcessLock::taken : code == 7 ? OtherProcessLock::heldElsewhere : OtherProcessLock::notTried;
}
} // namespace vellmox::test
