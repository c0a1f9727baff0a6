#pragma once

#include "tests/common/DiskEntries.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellmox::test
{
// Removes a file or folder with all it holds when the test ends, so that no pipe is left for
// later tests that walk the temporary HOME.
struct ScopedRemoval
{
    explicit ScopedRemoval (juce::File f) : file (std::move (f)) {}
    ~ScopedRemoval() { removeTree (file); }
    ScopedRemoval (const ScopedRemoval&) = delete;
    ScopedRemoval& operator= (const ScopedRemoval&) = delete;
    juce::File file;
};

// Watches named pipes while the product works: should anything still be blocked on one after a
// generous delay, the guard opens the pipes for writing, which releases a reader stuck in open
// or read, and the test fails instead of hanging.
class HangGuard
{
public:
    explicit HangGuard (std::vector<juce::File> pipesToRelease, int delayMs = 15000)
        : pipes (std::move (pipesToRelease)),
          watcher ([this, delayMs] { watch (delayMs); })
    {
    }

    ~HangGuard()
    {
        finish();
        EXPECT_FALSE (fired) << "the product blocked on a named pipe until it was released";
    }

    HangGuard (const HangGuard&) = delete;
    HangGuard& operator= (const HangGuard&) = delete;

    // Ends the watch; true when the pipes had to be released.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            done = true;
        }

        wake.notify_all();

        if (watcher.joinable())
            watcher.join();

        return fired;
    }

private:
    void watch (int delayMs)
    {
        std::unique_lock<std::mutex> guard (lock);

        if (wake.wait_for (guard, std::chrono::milliseconds (delayMs), [this] { return done; }))
            return;

        fired = true;

        // Keep releasing until the test goes on: a reader may open a pipe more than once.
        while (! done)
        {
            guard.unlock();

            for (auto& pipe : pipes)
                releasePipe (pipe);

            guard.lock();
            wake.wait_for (guard, std::chrono::milliseconds (50), [this] { return done; });
        }
    }

    std::vector<juce::File> pipes;
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired { false };
    std::thread watcher;
};
} // namespace vellmox::test
