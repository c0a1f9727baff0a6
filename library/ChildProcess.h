#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

// One child program with its standard output captured, for the scanner runner.
//
// The child runs in a group of its own (a process group on Linux, a job object that ends with
// its handle on Windows), so that kill() also ends any helper process that it started. The read
// end of its output is inherited by no other child; the reader keeps a bounded amount of output
// and never waits long for a pipe that something other than the child holds open; and the
// child is always reaped. A program that cannot be executed counts as not started.
class ScannerChildProcess
{
public:
    // Why kill() was called.
    enum class KillReason
    {
        none,
        timeLimit,
        cancel,
        other
    };

    // The most output a read keeps. A scanned plug-in class prints about 380 bytes, and about
    // 6 KB with every name at the VST3 maximum, so this holds thousands of classes, while four
    // scans at once keep at most 128 MiB.
    static constexpr size_t maxScannerOutputBytes = size_t (32) << 20;
    // How long the output may go on once the child has ended or been killed.
    static constexpr int outputEndGraceMs = 500;

    ScannerChildProcess();
    // Kills the child's group if the child still runs, then reaps it.
    ~ScannerChildProcess();

    // Starts the program args[0] (a full path) with the remaining arguments. Standard output
    // goes to the pipe, standard input comes from the null device, standard error is inherited.
    // Returns false when the program could not be started (including a failed exec).
    bool start (const juce::StringArray& args);

    // Reads the child's standard output until it ends, then reaps the child. With a time limit
    // (milliseconds, negative for none) the child is killed when the limit passes. Once the
    // child has ended or been killed, the rest of its process group is killed too, and the
    // output must end within outputEndGraceMs. Gives nothing when the output was cut off so,
    // or grew past maxScannerOutputBytes (which also kills the child).
    juce::String readAllProcessOutput (int timeLimitMs = -1);

    // Ends the child's whole group at once (SIGKILL; on Windows the job is terminated), unless
    // the child has been reaped.
    // Callable from any thread while another thread reads. The first kill's reason is kept.
    bool kill (KillReason reason = KillReason::other);

    bool isRunning() const;
    // Whether kill() reached a child that had not been reaped yet.
    bool wasKilled() const;
    // The reason of the first kill() that reached the child; none when it was never killed.
    KillReason getKillReason() const;
    // Whether the child ended through a signal, or on Windows through kill() (valid after
    // readAllProcessOutput).
    bool endedBySignal() const;
    // The exit status of a child that ended normally, otherwise -1 (valid after readAllProcessOutput).
    int getExitCode() const;

private:
    // What one wait on the output pipe gave.
    enum class OutputStep
    {
        data,    // bytes were read
        nothing, // none came within the wait
        closed   // everyone holding the pipe has closed it, or it failed
    };

    bool hasExited() const;
    void killGroup();
    void endGroupAndReap();

    // The platform's halves of the reader shared by both platforms (ChildProcess.cpp).
    bool hasOutputPipe() const;
    // Waits at most waitMs for output and reads at most room bytes of what has come.
    OutputStep readOutput (char* into, size_t room, size_t& got, int waitMs, bool ending);
    // Waits for the child to end: at most waitMs, or as long as it takes when waitMs < 0.
    void waitForExit (int waitMs);
    void closeOutputPipe();

    // The platform's process, group and pipe handles.
    struct Native;

    mutable std::mutex lock;
    std::unique_ptr<Native> native;
    bool reaped = true;
    bool killed = false;
    KillReason killReason = KillReason::none;
    int waitStatus = 0;

    JUCE_DECLARE_NON_COPYABLE (ScannerChildProcess)
};
