#include "tests/library/LibraryPlatform.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vellmox::test
{
namespace
{
// Calls the function with each process entry until it returns true; returns whether one did.
template <typename Function>
bool anyProcess (Function&& function)
{
    const auto snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return false;

    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    bool found = false;

    for (bool more = ::Process32FirstW (snapshot, &entry); more && ! found; more = ::Process32NextW (snapshot, &entry))
        found = function (entry);

    ::CloseHandle (snapshot);
    return found;
}
} // namespace

juce::String programFileName (const juce::String& name)
{
    return name + ".exe";
}

// Any .exe runs.
bool makeExecutable (const juce::File& program)
{
    return program.existsAsFile();
}

// No execute bit: a text file is what Windows refuses to run.
bool makeUnexecutable (const juce::File& program)
{
    return program.replaceWithText ("not a program\n");
}

bool isExecutableProgram (const juce::File& file)
{
    DWORD type = 0;
    return file.existsAsFile() && ::GetBinaryTypeW (file.getFullPathName().toWideCharPointer(), &type) != 0;
}

// No Windows process leaves the runner's job, but under Wine a Unix program is in none.
bool helpersCanLeaveTheGroup()
{
    return ::GetProcAddress (::GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A child that has ended is gone from the list: no process waits for its parent on Windows.
bool hasChildProcesses()
{
    const auto self = ::GetCurrentProcessId();
    return anyProcess ([self] (const PROCESSENTRY32W& entry) { return entry.th32ParentProcessID == self; });
}

bool processHasEnded (int pid)
{
    const auto process = ::OpenProcess (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) pid);

    if (process == nullptr)
        return true;

    const bool ended = ::WaitForSingleObject (process, 0) != WAIT_TIMEOUT;
    ::CloseHandle (process);
    return ended;
}

// The real scanner and the stand-in, which the tests install under the real one's name.
bool runsScannerProgram (int pid)
{
    return ! processHasEnded (pid) && anyProcess ([pid] (const PROCESSENTRY32W& entry)
    {
        const juce::String name (entry.szExeFile);
        return entry.th32ProcessID == (DWORD) pid
            && (name.equalsIgnoreCase ("VellmoxScanner.exe") || name.equalsIgnoreCase ("VxStandInScanner.exe"));
    });
}

void killProcess (int pid)
{
    if (const auto process = ::OpenProcess (PROCESS_TERMINATE, FALSE, (DWORD) pid))
    {
        ::TerminateProcess (process, 1);
        ::CloseHandle (process);
    }
}

std::size_t residentBytes()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof (counters);
    return ::K32GetProcessMemoryInfo (::GetCurrentProcess(), &counters, sizeof (counters)) ? counters.WorkingSetSize : 0;
}

// Names are UTF-16 text here (Wine shows a Unix name's stray bytes as U+FFFD).
bool folderNamesAreBytes()
{
    return false;
}

bool makeRawFolder (const std::string& path)
{
    std::error_code error;
    return std::filesystem::create_directory (std::filesystem::u8path (path), error);
}

bool renameRaw (const juce::File& from, const std::string& to)
{
    return from.moveFileTo (juce::File (juce::String::fromUTF8 (to.c_str())));
}
} // namespace vellmox::test
