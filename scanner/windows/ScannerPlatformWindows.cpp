#include "scanner/ScannerPlatform.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

FILE* takeStandardOutputForDocument()
{
    std::fflush (stdout);
    const auto output = ::GetStdHandle (STD_OUTPUT_HANDLE);
    HANDLE document = nullptr;

    // A copy that no process started from here inherits.
    if (output == nullptr || output == INVALID_HANDLE_VALUE
        || ! ::DuplicateHandle (::GetCurrentProcess(), output, ::GetCurrentProcess(), &document, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return stdout;

    const int documentFd = ::_open_osfhandle ((intptr_t) document, _O_WRONLY | _O_TEXT);

    if (documentFd < 0)
    {
        ::CloseHandle (document);
        return stdout;
    }

    auto* stream = ::_fdopen (documentFd, "w");

    if (stream == nullptr)
    {
        ::_close (documentFd);
        return stdout;
    }

    // Plug-ins that print through the C run-time and those that write to the handle itself
    // both reach the standard error from now on (or nothing, when there is none).
    auto error = ::GetStdHandle (STD_ERROR_HANDLE);

    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        error = ::CreateFileW (L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);

    ::SetStdHandle (STD_OUTPUT_HANDLE, error);
    const int errorFd = ::_fileno (stderr);

    if (errorFd >= 0)
        ::_dup2 (errorFd, 1);
    else
        std::freopen ("NUL", "w", stdout);

    return stream;
}

bool readScanArguments (int argc, char**, juce::String& formatName, juce::String& file)
{
    int count = 0;
    auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count);

    if (wide == nullptr)
        return false;

    const bool whole = argc == 4 && count == 4;

    if (whole)
    {
        formatName = juce::String (wide[2]);
        file = juce::String (wide[3]);
    }

    ::LocalFree (wide);
    return whole;
}
