// The Linux child-process layer on its own.
#include "library/ChildProcess.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vellmox::test;

namespace
{
juce::StringArray standInArgs (const juce::String& mode)
{
    return { standInScanner().getFullPathName(), "--plugin-scanner", "VST3", "/nowhere/" + mode };
}
} // namespace

TEST (ChildProcess, ProgramsThatCannotRunAreNotStarted)
{
    const auto folder = makeTempFolder ("noexec");
    const auto text = folder.getChildFile ("text");
    ASSERT_TRUE (text.replaceWithText ("just text\n"));
    text.setExecutePermission (true);

    // A missing file, a text file marked executable, and a folder must each fail to start, giving
    // no output and leaving nothing to kill.
    for (auto path : { folder.getChildFile ("missing").getFullPathName(), text.getFullPathName(), folder.getFullPathName() })
    {
        SCOPED_TRACE (path);
        ScannerChildProcess process;
        EXPECT_FALSE (process.start ({ path }));
        EXPECT_TRUE (process.readAllProcessOutput().isEmpty());
        EXPECT_FALSE (process.kill());
    }

    EXPECT_FALSE (hasChildProcesses());
}

TEST (ChildProcess, ReadsUntilTheEndAndReaps)
{
    ScannerChildProcess process;
    ASSERT_TRUE (process.start (standInArgs ("ok-empty")));
    // The exact text, CRLF line ends included, shows the output is kept byte for byte.
    EXPECT_EQ (process.readAllProcessOutput(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINS/>\r\n");
    EXPECT_EQ (process.getExitCode(), 0);
    EXPECT_FALSE (process.endedBySignal());
    EXPECT_FALSE (process.isRunning());
    // Once the child is reaped no process is left, so kill reports false.
    EXPECT_FALSE (process.kill()) << "nothing left to kill";
    EXPECT_FALSE (hasChildProcesses());
}

TEST (ChildProcess, TimeLimitEndsHangingPrograms)
{
    // One keeps its output open, one closes it and runs on.
    for (auto mode : { "hang", "close-output-and-hang" })
    {
        SCOPED_TRACE (mode);
        ScannerChildProcess process;
        ASSERT_TRUE (process.start (standInArgs (mode)));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // A 400 ms read limit; the 390 ms bound leaves room for timer slack, and the child is then
        // killed by signal, so getExitCode gives -1.
        EXPECT_TRUE (process.readAllProcessOutput (400).isEmpty());
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 390.0);
        EXPECT_TRUE (process.wasKilled());
        EXPECT_TRUE (process.endedBySignal());
        EXPECT_EQ (process.getExitCode(), -1);
    }

    EXPECT_FALSE (hasChildProcesses());
}

TEST (ChildProcess, KillFromAnotherThread)
{
    ScannerChildProcess process;
    ASSERT_TRUE (process.start (standInArgs ("hang")));
    EXPECT_TRUE (process.isRunning());
    // A kill from another thread after 200 ms ends the blocking read here, which returns empty.
    std::thread killer ([&] { juce::Thread::sleep (200); process.kill(); });
    EXPECT_TRUE (process.readAllProcessOutput().isEmpty());
    killer.join();
    EXPECT_TRUE (process.endedBySignal());
    EXPECT_FALSE (hasChildProcesses());
}

TEST (ChildProcess, DestroyingARunningChildEndsIt)
{
    {
        // Leaving the scope destroys the object while its child runs; the destructor must end and
        // reap it, or hasChildProcesses would still see it.
        ScannerChildProcess process;
        ASSERT_TRUE (process.start (standInArgs ("hang")));
    }

    EXPECT_FALSE (hasChildProcesses());
}

// A run is ended by whichever kill reached it first: a watchdog's kill followed by a cancel is
// still the watchdog's, and the other way round.
TEST (ChildProcess, TheFirstKillsReasonIsKept)
{
    using Reason = ScannerChildProcess::KillReason;
    // Each row kills with the first reason, then the second; both kills return true since the
    // child is not yet reaped, and the first reason must stay.
    const std::pair<Reason, Reason> orders[] = { { Reason::timeLimit, Reason::cancel }, { Reason::cancel, Reason::timeLimit } };

    for (auto [first, second] : orders)
    {
        ScannerChildProcess process;
        ASSERT_TRUE (process.start (standInArgs ("hang")));
        EXPECT_EQ (process.getKillReason(), Reason::none);
        EXPECT_TRUE (process.kill (first));
        EXPECT_TRUE (process.kill (second));
        process.readAllProcessOutput();
        EXPECT_EQ (process.getKillReason(), first);
        EXPECT_TRUE (process.endedBySignal());
    }

    // The reader's own time limit counts as one.
    ScannerChildProcess limited;
    ASSERT_TRUE (limited.start (standInArgs ("hang")));
    // The 200 ms read limit fires and reaps the child, so the later cancel finds nothing to kill.
    limited.readAllProcessOutput (200);
    EXPECT_EQ (limited.getKillReason(), Reason::timeLimit);
    EXPECT_FALSE (limited.kill (Reason::cancel)) << "reaped: nothing to kill";
    EXPECT_EQ (limited.getKillReason(), Reason::timeLimit);
    EXPECT_FALSE (hasChildProcesses());
}

// The output is kept up to 32 MiB; one byte more ends the program and gives nothing.
TEST (ChildProcess, OutputIsBounded)
{
    // 32 MiB is 33554432 bytes; the pipeline writes exactly that many 'x', or one more, and only
    // the first case keeps them.
    constexpr int bound = 32 * 1024 * 1024;
    const std::pair<int, bool> cases[] = { { bound, true }, { bound + 1, false } };

    for (auto [bytes, kept] : cases)
    {
        SCOPED_TRACE (bytes);
        ScannerChildProcess process;
        ASSERT_TRUE (process.start ({ "/bin/sh", "-c", "head -c " + juce::String (bytes) + " /dev/zero | tr '\\0' x" }));
        const auto output = process.readAllProcessOutput (60000);
        EXPECT_EQ (output.length(), kept ? bound : 0);
        EXPECT_EQ (process.wasKilled(), ! kept);
    }

    EXPECT_FALSE (hasChildProcesses());
}
