#pragma once

// An entry where the product expects a regular file, of a kind that it must refuse without
// waiting: a named pipe on Linux; on Windows, where no pipe lies at a file path, a file that the
// holder keeps open without sharing, which Windows then refuses to open
// (tests/common/<platform>/RefusedEntry*.cpp).
#include <juce_core/juce_core.h>

#include <memory>

namespace vellmox::test
{
struct RefusedEntry
{
    virtual ~RefusedEntry() = default;
};

// Null when it could not be made.
std::unique_ptr<RefusedEntry> makeRefusedEntry (const juce::File& file);
} // namespace vellmox::test
