#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vellmox
{
// An exclusive lock between processes (and between holders within one process) on a lock file
// of the product's own, created when missing and never removed. The constructor waits until the
// lock is held or the time is up; never use it on the audio thread. Holders that all take it
// before they read, change and write a shared file lose none of each other's changes.
class InterProcessFileLock
{
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit InterProcessFileLock (const juce::File& lockFile, int timeoutMs = defaultTimeoutMs);
    ~InterProcessFileLock();

    // False when the lock file could not be opened (or is not a regular file) or the wait ran out.
    bool isHeld() const noexcept;

    InterProcessFileLock (const InterProcessFileLock&) = delete;
    InterProcessFileLock& operator= (const InterProcessFileLock&) = delete;

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};
} // namespace vellmox
