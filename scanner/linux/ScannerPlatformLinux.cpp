/*
 * Keeps a copy of the original standard output for the document while descriptor 1 is pointed at
 * the standard error, and accepts the scan arguments only as valid UTF-8.
 */
#include "scanner/ScannerPlatform.h"

#include "base/DirectoryListing.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

FILE* takeStandardOutputForDocument()
{
    std::fflush (stdout);
    // The copy gets descriptor 3 or above and is closed on exec, so it never lands on 0 to 2 and
    // no child process inherits it.
    const int documentFd = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

    if (documentFd < 0)
        return stdout;

    if (::dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
    {
        ::close (documentFd);
        return stdout;
    }

    if (auto* stream = ::fdopen (documentFd, "w"))
        return stream;

    ::dup2 (documentFd, STDOUT_FILENO);
    ::close (documentFd);
    return stdout;
}

bool readScanArguments (int argc, char** argv, juce::String& formatName, juce::String& file)
{
    // A name that is not UTF-8 cannot be opened through the framework's file names.
    if (argc != 4 || ! vellmox::isValidUtf8 (argv[2], std::strlen (argv[2])) || ! vellmox::isValidUtf8 (argv[3], std::strlen (argv[3])))
        return false;

    formatName = juce::String::fromUTF8 (argv[2]);
    file = juce::String::fromUTF8 (argv[3]);
    return true;
}
