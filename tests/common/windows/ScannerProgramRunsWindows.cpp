#include "tests/common/ScannerProgramRuns.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace vellmox::test
{
juce::String scannerDocumentLineEnd()
{
    return "\r\r\n";
}

bool endedByCrash (const ScannerChildProcess& process)
{
    // abort() ends with status 3; an unhandled exception with its code (0xC0000005 and so on).
    const auto code = (DWORD) process.getExitCode();
    return ! process.wasKilled() && (code == 3 || code >= 0xC0000000u);
}

juce::File programThatIsNoPlugin()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("VxStandInProgram.exe");
}

namespace
{
std::wstring wide (const juce::String& text)
{
    return std::wstring (text.toWideCharPointer());
}

// Printable for a test's messages: each unit outside ASCII as \uXXXX.
std::string printable (const std::wstring& text)
{
    std::string result;

    for (auto c : text)
    {
        if (c >= 0x20 && c < 0x7f)
        {
            result += (char) c;
        }
        else
        {
            char escape[8];
            std::snprintf (escape, sizeof (escape), "\\u%04X", (unsigned) (unsigned short) c);
            result += escape;
        }
    }

    return result;
}

RawArgumentsRun run (const juce::File& program, const std::vector<std::wstring>& arguments)
{
    RawArgumentsRun result;
    result.label = printable (arguments.back());

    // None of the arguments holds a quote or ends in a backslash: quoting them is enough.
    std::wstring line = L"\"" + wide (program.getFullPathName()) + L"\"";

    for (auto& a : arguments)
        line += L" \"" + a + L"\"";

    SECURITY_ATTRIBUTES inherit { sizeof (inherit), nullptr, TRUE };
    HANDLE readEnd = nullptr, writeEnd = nullptr;

    if (! ::CreatePipe (&readEnd, &writeEnd, &inherit, 0))
    {
        ADD_FAILURE() << "CreatePipe: " << ::GetLastError();
        return result;
    }

    ::SetHandleInformation (readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle (STD_ERROR_HANDLE);
    PROCESS_INFORMATION process {};

    const bool started = ::CreateProcessW (nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                           nullptr, nullptr, &startup, &process);
    ::CloseHandle (writeEnd);

    if (! started)
    {
        ADD_FAILURE() << "CreateProcessW: " << ::GetLastError();
        ::CloseHandle (readEnd);
        return result;
    }

    char buffer[4096];
    DWORD n = 0;

    while (::ReadFile (readEnd, buffer, sizeof (buffer), &n, nullptr) && n > 0)
        result.output.append (buffer, n);

    ::CloseHandle (readEnd);
    ::WaitForSingleObject (process.hProcess, INFINITE);
    DWORD code = 0;

    if (::GetExitCodeProcess (process.hProcess, &code))
    {
        result.endedNormally = code < 0xC0000000u;
        result.exitCode = (int) code;
    }

    ::CloseHandle (process.hThread);
    ::CloseHandle (process.hProcess);
    return result;
}
} // namespace

std::vector<RawArgumentsRun> runWithArgumentsThatAreNoText (const juce::File& program, const juce::File& bundle)
{
    // Unpaired surrogates, in a path and in a format name. Windows file names may hold them, but
    // Wine keeps its names as UTF-8 on the Linux side and refuses them: no real bundle under such
    // a name here.
    const std::vector<std::vector<std::wstring>> cases = {
        { L"--plugin-scanner", L"VST3", L"C:\\tmp\\Caf\xD800.vst3\\Contents\\x86_64-win\\Caf\xD800.vst3" },
        { L"--plugin-scanner", L"VST3", L"C:\\tmp\\\xDC00\xD800" },
        { L"--plugin-scanner", L"VST\xD800", wide (loadablePluginFile (bundle).getFullPathName()) },
    };

    std::vector<RawArgumentsRun> runs;

    for (const auto& arguments : cases)
        runs.push_back (run (program, arguments));

    return runs;
}
} // namespace vellmox::test
