/*
 * Linux parts of the scanner-program tests. Scanner documents end their lines with CR LF, and a
 * crash is an end by a signal that was not a kill. A program runs through fork and execv with
 * byte-for-byte arguments, so no text conversion touches them. The child's standard output comes
 * back through a pipe, read to end-of-file before the child is reaped.
 */
#include "tests/common/ScannerProgramRuns.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace vellmox::test
{
juce::String scannerDocumentLineEnd()
{
    return "\r\n";
}

bool endedByCrash (const ScannerChildProcess& process)
{
    return process.endedBySignal() && ! process.wasKilled();
}

juce::File programThatIsNoPlugin()
{
    return juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxStandInScanner");
}

namespace
{
RawArgumentsRun run (const juce::File& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> args { program.getFullPathName().toStdString() };
    args.insert (args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    RawArgumentsRun result;
    // The last argument labels the run, so arguments must not be empty.
    result.label = arguments.back();
    int fds[2];

    if (::pipe (fds) != 0)
    {
        ADD_FAILURE() << "pipe: " << errno;
        return result;
    }

    const auto child = ::fork();

    if (child < 0)
    {
        ADD_FAILURE() << "fork: " << errno;
        ::close (fds[0]);
        ::close (fds[1]);
        return result;
    }

    // The child writes standard output into the pipe; if execv returns, the program could not
    // start, and _exit with 127 skips the parent's atexit handlers and stream flushes.
    if (child == 0)
    {
        ::dup2 (fds[1], STDOUT_FILENO);
        ::close (fds[0]);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (fds[1]);
    char buffer[4096];

    // The parent has already closed its write end, so read returns 0 once the child's end closes;
    // a read interrupted by a signal is retried, and any other error stops reading.
    for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) != 0;)
        if (n > 0)
            result.output.append (buffer, (size_t) n);
        else if (errno != EINTR)
            break;

    ::close (fds[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    result.endedNormally = WIFEXITED (status);
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}
} // namespace

std::vector<RawArgumentsRun> runWithArgumentsThatAreNoText (const juce::File& program, const juce::File& bundle)
{
    // Latin-1 bytes: a real bundle under a name that is not UTF-8, a path, and a format name.
    const auto folder = makeTempFolder ("latin1");
    const auto renamed = folder.getFullPathName().toStdString() + "/Caf\xe9.vst3";

    // The copy goes under a plain name first and is then renamed with ::rename on the raw bytes.
    if (! bundle.copyDirectoryTo (folder.getChildFile ("copy.vst3"))
        || ::rename (folder.getChildFile ("copy.vst3").getFullPathName().toRawUTF8(), renamed.c_str()) != 0)
    {
        ADD_FAILURE() << "could not place the bundle at " << renamed;
        return {};
    }

    const std::vector<std::vector<std::string>> cases = {
        { "--plugin-scanner", "VST3", renamed },
        { "--plugin-scanner", "VST3", "/tmp/\xc0\x80" },
        { "--plugin-scanner", "VST\xff", bundle.getFullPathName().toStdString() },
    };

    std::vector<RawArgumentsRun> runs;

    for (const auto& arguments : cases)
        runs.push_back (run (program, arguments));

    return runs;
}
} // namespace vellmox::test
