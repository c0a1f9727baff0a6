/*
 * Starts the scanner as a child process on Linux with posix_spawn, in a process group of its own,
 * with its standard output in a pipe. readOutput polls the pipe's read end. kill and killGroup
 * send SIGKILL to the whole group, and endGroupAndReap kills what remains and then collects the
 * child's wait status. endedBySignal and getExitCode answer only from that collected status. The
 * methods that take the mutex lock let a watchdog or a cancel kill from another thread while the
 * scan thread reads and reaps.
 */
#include "library/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace
{
// Resetting to -1 makes a second close of the same descriptor do nothing.
void closeQuietly (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}
} // namespace

struct ScannerChildProcess::Native
{
    pid_t pid = -1;
    int readFd = -1;
};

ScannerChildProcess::ScannerChildProcess() : native (std::make_unique<Native>()) {}

// An unreaped child is killed and reaped here, so neither a zombie nor its group outlives the
// object.
ScannerChildProcess::~ScannerChildProcess()
{
    if (native->pid > 0 && ! reaped)
    {
        kill();
        endGroupAndReap();
    }

    closeQuietly (native->readFd);
}

bool ScannerChildProcess::start (const juce::StringArray& args)
{
    // pid is never reset after a start, so each object can run one child only; a second start
    // fails.
    if (args.isEmpty() || native->pid > 0)
        return false;

    int fds[2] = { -1, -1 };

    // Close-on-exec keeps both ends out of any other program started meanwhile; the child gets
    // only the dup2 copy.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    // storage owns the strings that argv points into, so it must live until posix_spawn returns.
    std::vector<std::string> storage;
    storage.reserve ((size_t) args.size());

    for (auto& arg : args)
        storage.emplace_back (arg.toStdString());

    std::vector<char*> argv;

    for (auto& s : storage)
        argv.push_back (s.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawnattr_init (&attributes);

    // Standard output into the pipe (dup2 leaves the copy inheritable), nothing on standard input.
    ::posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing else of this process reaches the child, not even descriptors that other code
    // opened without close-on-exec.
    ::posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    // A process group of its own, default signal handling and no blocked signals.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    ::posix_spawnattr_setpgroup (&attributes, 0);
    ::posix_spawnattr_setsigmask (&attributes, &noSignals);
    ::posix_spawnattr_setsigdefault (&attributes, &allSignals);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv[0] is used as a path with no PATH search, because this is posix_spawn and not
    // posix_spawnp.
    pid_t child = -1;
    // glibc reports a failed exec as the result of posix_spawn itself.
    const auto error = ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);

    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);
    ::close (fds[1]);

    // The parent's write end is already closed at this point, so once the child and its group
    // close theirs, the read end sees end of file.
    if (error != 0 || child <= 0)
    {
        ::close (fds[0]);
        return false;
    }

    // The kill state is reset under the lock because kill may be called from other threads as soon
    // as pid is set.
    std::lock_guard<std::mutex> guard (lock);
    native->pid = child;
    native->readFd = fds[0];
    reaped = false;
    killed = false;
    killReason = KillReason::none;
    return true;
}

bool ScannerChildProcess::hasExited() const
{
    siginfo_t info {};

    for (;;)
    {
        // WNOWAIT leaves the child waitable so endGroupAndReap can still collect its status. With
        // WNOHANG a running child leaves si_pid at its zeroed value, which gives false.
        if (::waitid (P_PID, (id_t) native->pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == native->pid;

        if (errno != EINTR)
            return true; // ECHILD: nothing left to wait for
    }
}

void ScannerChildProcess::endGroupAndReap()
{
    std::lock_guard<std::mutex> guard (lock);

    if (native->pid <= 0 || reaped)
        return;

    // The child is a zombie or about to become one; its group id stays reserved until it is
    // reaped, so this reaches only what the child left behind.
    ::killpg (native->pid, SIGKILL);

    int status = 0;
    pid_t result;

    do
    {
        // This blocks until the child has ended, retrying when a signal interrupts the wait.
        result = ::waitpid (native->pid, &status, 0);
    }
    while (result < 0 && errno == EINTR);

    // When waitpid fails, -1 is stored as the status.
    waitStatus = result == native->pid ? status : -1;
    reaped = true;
}

void ScannerChildProcess::killGroup()
{
    std::lock_guard<std::mutex> guard (lock);

    // Until the child is reaped its group id stays reserved, so this reaches only its group.
    if (native->pid > 0 && ! reaped)
        ::killpg (native->pid, SIGKILL);
}

bool ScannerChildProcess::hasOutputPipe() const
{
    return native->readFd >= 0;
}

// The final flag is ignored here. A timeout or EINTR gives nothing, a poll error or a read of zero
// bytes (end of file) gives closed.
ScannerChildProcess::OutputStep ScannerChildProcess::readOutput (char* into, size_t room, size_t& got, int waitMs, bool)
{
    pollfd p { native->readFd, POLLIN, 0 };
    const auto ready = ::poll (&p, 1, waitMs);

    if (ready == 0 || (ready < 0 && errno == EINTR))
        return OutputStep::nothing;

    if (ready < 0)
        return OutputStep::closed;

    const auto n = ::read (native->readFd, into, room);

    if (n > 0)
    {
        got = (size_t) n;
        return OutputStep::data;
    }

    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return OutputStep::nothing;

    return OutputStep::closed;
}

void ScannerChildProcess::waitForExit (int waitMs)
{
    // A non-negative wait only sleeps and does not watch the child. A negative one blocks until
    // exit but leaves the child unreaped.
    if (waitMs >= 0)
    {
        juce::Thread::sleep (waitMs);
        return;
    }

    siginfo_t info {};

    while (::waitid (P_PID, (id_t) native->pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
}

void ScannerChildProcess::closeOutputPipe()
{
    closeQuietly (native->readFd);
}

bool ScannerChildProcess::kill (KillReason reason)
{
    std::lock_guard<std::mutex> guard (lock);

    if (native->pid <= 0 || reaped)
        return false;

    // The first reason is kept. A cancel after a time-limit kill still reports timeLimit, so
    // SubprocessScanner does not count the run as cancelled.
    if (! killed)
        killReason = reason;

    killed = true;
    // If signalling the group fails, the child alone is signalled.
    return ::killpg (native->pid, SIGKILL) == 0 || ::kill (native->pid, SIGKILL) == 0;
}

bool ScannerChildProcess::isRunning() const
{
    std::lock_guard<std::mutex> guard (lock);
    return native->pid > 0 && ! reaped && ! hasExited();
}

bool ScannerChildProcess::wasKilled() const
{
    std::lock_guard<std::mutex> guard (lock);
    return killed;
}

ScannerChildProcess::KillReason ScannerChildProcess::getKillReason() const
{
    std::lock_guard<std::mutex> guard (lock);
    return killReason;
}

bool ScannerChildProcess::endedBySignal() const
{
    std::lock_guard<std::mutex> guard (lock);
    // This is false until the child is reaped, so it must be asked after endGroupAndReap.
    return reaped && WIFSIGNALED (waitStatus);
}

int ScannerChildProcess::getExitCode() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Returns -1 before the reap and for a child ended by a signal.
    return reaped && WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : -1;
}
