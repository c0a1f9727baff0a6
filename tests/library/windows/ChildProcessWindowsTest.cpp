// The Windows child-process layer with a stand-in program (VxStandInProgram.exe beside the test
// program) that hangs, writes without end or leaves a child behind.
#include "library/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace
{
// Resolves the helper program built next to the test executable; SetUp checks this same path, so
// every test in the fixture fails early when the file is absent.
juce::File standInProgram()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("VxStandInProgram.exe");
}

// Puts the program path first and the mode words after it, so standIn ({ "ok" }) gives { "<test
// folder>\VxStandInProgram.exe", "ok" }.
juce::StringArray standIn (const juce::StringArray& arguments)
{
    juce::StringArray args { standInProgram().getFullPathName() };
    args.addArray (arguments);
    return args;
}

// A start that failed says why: the error of the system call that refused it.
::testing::AssertionResult starts (ScannerChildProcess& process, const juce::StringArray& args)
{
    if (process.start (args))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "start failed, last error " << ::GetLastError();
}

// An id that cannot be opened, because the process is gone or access is refused, counts as not
// running. A zero-timeout wait that times out means the process has not yet signalled its end.
bool processIsRunning (DWORD id)
{
    const auto process = ::OpenProcess (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);

    if (process == nullptr)
        return false;

    const bool running = ::WaitForSingleObject (process, 0) == WAIT_TIMEOUT;
    ::CloseHandle (process);
    return running;
}

// Polls every 20 ms, so a 5000 ms limit allows up to 250 checks. The check after the loop still
// counts a process that ended during the last sleep.
bool waitUntilEnded (DWORD id, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (! processIsRunning (id))
            return true;

        ::Sleep (20);
    }

    return ! processIsRunning (id);
}

class ChildProcessWindows : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (standInProgram().existsAsFile()) << standInProgram().getFullPathName(); }
};
} // namespace

TEST_F (ChildProcessWindows, ProgramsThatCannotRunAreNotStarted)
{
    // createTempFile only picks an unused name without creating anything, so the name can become a
    // folder here.
    const auto folder = juce::File::createTempFile ("noexec");
    ASSERT_TRUE (folder.createDirectory());
    const auto text = folder.getChildFile ("text.exe");
    ASSERT_TRUE (text.replaceWithText ("just text\n"));

    // The three paths are a missing file, a text file with an .exe name, and a folder. For each
    // one, start must fail, there must be no output, and kill must find nothing to end.
    for (auto path : { folder.getChildFile ("missing.exe").getFullPathName(), text.getFullPathName(), folder.getFullPathName() })
    {
        SCOPED_TRACE (path);
        ScannerChildProcess process;
        EXPECT_FALSE (process.start ({ path }));
        EXPECT_TRUE (process.readAllProcessOutput().isEmpty());
        EXPECT_FALSE (process.kill());
    }

    folder.deleteRecursively();
}

TEST_F (ChildProcessWindows, ReadsUntilTheEndWithTheExitCode)
{
    {
        ScannerChildProcess process;
        ASSERT_TRUE (starts (process, standIn ({ "ok" })));
        // The comparison is exact, so the CRLF line ends the program writes must arrive unchanged.
        EXPECT_EQ (process.readAllProcessOutput (10000), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINS/>\r\n");
        EXPECT_EQ (process.getExitCode(), 0);
        EXPECT_FALSE (process.endedBySignal());
        EXPECT_FALSE (process.isRunning());
        // After a normal exit nothing is left running, so kill reports false.
        EXPECT_FALSE (process.kill()) << "nothing left to kill";
    }

    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "exit-7" })));
    // The exit code 7 is passed through as is, and wasKilled stays false because the program ended
    // by itself.
    EXPECT_EQ (process.readAllProcessOutput (10000), "seven");
    EXPECT_EQ (process.getExitCode(), 7);
    EXPECT_FALSE (process.wasKilled());
}

TEST_F (ChildProcessWindows, ArgumentsArriveIntact)
{
    // These arguments need careful quoting on a Windows command line: spaces, embedded quotes, a
    // trailing backslash, backslashes before a quote, and an empty argument. The program echoes
    // each one on its own line, so a quoting error shows up as a changed, split or merged line.
    const juce::StringArray arguments { "--plugin-scanner", "VST3", "C:\\Program Files\\Common Files\\VST3\\A B.vst3",
                                        "say \"hi\"", "trailing\\", "back\\\\\"slash", "" };
    auto withMode = arguments;
    // The mode word goes last, so the echoed lines before it are exactly the original list; the
    // empty last argument shows as an empty line before the final newline.
    withMode.add ("args");

    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn (withMode)));
    EXPECT_EQ (process.readAllProcessOutput (10000), arguments.joinIntoString ("\n") + "\n");
}

TEST_F (ChildProcessWindows, TimeLimitEndsAHangingProgram)
{
    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "hang" })));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The 400 ms limit kills the process. The elapsed time must be at least 390 ms to allow for
    // timer slack, and under 5000 ms.
    EXPECT_TRUE (process.readAllProcessOutput (400).isEmpty());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (elapsed, 390.0);
    EXPECT_LT (elapsed, 5000.0);
    EXPECT_TRUE (process.wasKilled());
    EXPECT_EQ (process.getKillReason(), ScannerChildProcess::KillReason::timeLimit);
    EXPECT_TRUE (process.endedBySignal());
    // A process ended by kill reports exit code -1 and endedBySignal true, even though Windows has
    // no signals.
    EXPECT_EQ (process.getExitCode(), -1);
    EXPECT_FALSE (process.isRunning());
}

// The first kill sets the reason, and the second kill, with timeLimit, must not replace it. The
// read has no time limit, so it returns only because the other thread's kill ends the process.
TEST_F (ChildProcessWindows, KillFromAnotherThreadKeepsTheFirstReason)
{
    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "hang" })));
    EXPECT_TRUE (process.isRunning());
    std::thread killer ([&] {
        juce::Thread::sleep (200);
        process.kill (ScannerChildProcess::KillReason::cancel);
        process.kill (ScannerChildProcess::KillReason::timeLimit);
    });
    EXPECT_TRUE (process.readAllProcessOutput().isEmpty());
    killer.join();
    EXPECT_EQ (process.getKillReason(), ScannerChildProcess::KillReason::cancel);
    EXPECT_TRUE (process.endedBySignal());
}

TEST_F (ChildProcessWindows, EndlessOutputIsCutAtTheBoundAndTheWriterKilled)
{
    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "flood" })));
    // The 60 s limit is far away, so it is the size bound that ends the writer. Cut output comes
    // back empty, with reason other.
    EXPECT_TRUE (process.readAllProcessOutput (60000).isEmpty());
    EXPECT_TRUE (process.wasKilled());
    EXPECT_EQ (process.getKillReason(), ScannerChildProcess::KillReason::other);
    EXPECT_FALSE (process.isRunning());
}

TEST_F (ChildProcessWindows, AChildLeftBehindEndsWithTheRun)
{
    // The grandchild holds the output pipe open: the read ends once the child has exited and its
    // job is ended, not when the grandchild would let go.
    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "leave-child" })));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto output = process.readAllProcessOutput (20000);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);

    // The output is the grandchild's id as text. getLargeIntValue gives 0 for text that is not a
    // number, which the next assertion catches.
    const auto grandchild = (DWORD) output.trim().getLargeIntValue();
    ASSERT_NE (grandchild, 0u) << output;
    EXPECT_TRUE (waitUntilEnded (grandchild, 5000)) << "the helper outlived the run";
    EXPECT_EQ (process.getExitCode(), 0);
}

TEST_F (ChildProcessWindows, DestroyingARunningChildEndsIt)
{
    const auto record = juce::File::createTempFile ("pid");
    DWORD child = 0;

    {
        ScannerChildProcess process;
        ASSERT_TRUE (starts (process, standIn ({ record.getFullPathName(), "record-and-hang" })));

        // The loop's increment sleeps, so the first read of the record file happens at once. It
        // then retries every 20 ms for up to 500 tries, about 10 s, until the file holds a nonzero
        // id.
        for (int i = 0; i < 500 && child == 0; ++i, ::Sleep (20))
            child = (DWORD) record.loadFileAsString().trim().getLargeIntValue();

        ASSERT_NE (child, 0u);
        EXPECT_TRUE (processIsRunning (child));
    }

    // Leaving the scope destroyed the running process object, so the recorded process must end
    // within 5 s.
    EXPECT_TRUE (waitUntilEnded (child, 5000));
    record.deleteFile();
}

TEST_F (ChildProcessWindows, TheChildInheritsNoOtherHandle)
{
    // A pipe whose write end other code made inheritable: were it inherited, the pipe would stay
    // open while the child runs.
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    // Both ends are inheritable. Closing this process's write end breaks the pipe only if no copy
    // of that handle exists in the child.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE (::CreatePipe (&readEnd, &writeEnd, &inherit, 0));

    ScannerChildProcess process;
    ASSERT_TRUE (starts (process, standIn ({ "hang" })));
    ::CloseHandle (writeEnd);

    DWORD available = 0;
    // If the child had inherited the write end, the pipe would stay open and PeekNamedPipe would
    // succeed with 0 bytes available, instead of failing with ERROR_BROKEN_PIPE.
    EXPECT_FALSE (::PeekNamedPipe (readEnd, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ (::GetLastError(), (DWORD) ERROR_BROKEN_PIPE);
    EXPECT_TRUE (process.isRunning());

    // The read after kill waits for the killed process to finish and must return no output.
    process.kill();
    EXPECT_TRUE (process.readAllProcessOutput (5000).isEmpty());
    ::CloseHandle (readEnd);
}
