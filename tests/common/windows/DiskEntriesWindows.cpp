#include "tests/common/DiskEntries.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vellmox::test
{
namespace
{
// Wine gives Windows programs its own calls; Windows has none of them.
bool underWine()
{
    return ::GetProcAddress (::GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Unix path of an existing entry under Wine; empty elsewhere or when it has none.
std::string unixPathOfExisting (const juce::File& file)
{
    using UnixName = char* (CDECL*) (LPCWSTR);
    const auto convert = (UnixName) ::GetProcAddress (::GetModuleHandleW (L"kernel32.dll"), "wine_get_unix_file_name");
    char* path = convert != nullptr ? convert (file.getFullPathName().toWideCharPointer()) : nullptr;

    if (path == nullptr)
        return {};

    const std::string result (path);
    ::HeapFree (::GetProcessHeap(), 0, path);
    return result;
}

// The same for an entry that may not exist yet, in a folder that does.
std::string unixPathOf (const juce::File& file)
{
    const auto folder = unixPathOfExisting (file.getParentDirectory());
    return folder.empty() ? folder : folder + "/" + file.getFileName().toStdString();
}

// One argument of a Windows command line, quoted as the C run-time splits it.
std::wstring quoted (const std::wstring& argument)
{
    std::wstring result = L"\"";
    size_t backslashes = 0;

    for (const auto c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }

        result.append (c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }

    result.append (backslashes * 2, L'\\');
    return result + L"\"";
}

// Runs a shell command on Wine's Unix side with the arguments $1, $2...; true once it has
// succeeded (it touches a mark file of its own when it has, since Wine gives a Unix program's
// exit code to nobody).
bool runOnUnixSide (const std::string& command, const std::vector<std::string>& arguments)
{
    const auto mark = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vx-unix-done", ".mark");
    const auto markPath = unixPathOf (mark);

    if (markPath.empty())
        return false;

    std::wstring line = quoted (L"/bin/sh") + L" " + quoted (L"-c") + L" "
                        + quoted (juce::String (command + " && : > \"$0\"").toWideCharPointer()) + L" "
                        + quoted (juce::String (markPath).toWideCharPointer());

    for (auto& argument : arguments)
        line += L" " + quoted (juce::String::fromUTF8 (argument.c_str()).toWideCharPointer());

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};

    if (! ::CreateProcessW (L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;

    ::CloseHandle (process.hThread);
    const auto started = juce::Time::getMillisecondCounter();

    while (! mark.existsAsFile() && juce::Time::getMillisecondCounter() - started < 20000)
        ::WaitForSingleObject (process.hProcess, 5);

    ::CloseHandle (process.hProcess);
    return mark.deleteFile();
}

// Opens an entry itself (a link is not followed) for the access given.
HANDLE openEntry (const juce::File& file, DWORD access)
{
    return ::CreateFileW (file.getFullPathName().toWideCharPointer(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}
} // namespace

void makePipe (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Windows keeps its named pipes under \\.\pipe\, never at a path of a folder.
    ASSERT_TRUE (underWine()) << "a named pipe at a path exists only on Wine's Unix side";
    ASSERT_TRUE (runOnUnixSide ("mkfifo -m 644 -- \"$1\"", { unixPathOf (file) })) << file.getFullPathName();
    ASSERT_TRUE (isPipe (file)) << file.getFullPathName();
}

void makeLink (const juce::String& target, const juce::File& link)
{
    const bool absolute = juce::File::isAbsolutePath (target);

    if (underWine())
    {
        // Wine 8's CreateSymbolicLinkW reports success and makes nothing.
        const auto unixTarget = absolute ? unixPathOf (juce::File (target)) : target.replaceCharacter ('\\', '/').toStdString();
        ASSERT_FALSE (unixTarget.empty()) << target;
        ASSERT_TRUE (runOnUnixSide ("ln -s -- \"$1\" \"$2\"", { unixTarget, unixPathOf (link) })) << link.getFullPathName();
        return;
    }

    const auto resolved = absolute ? juce::File (target) : link.getParentDirectory().getChildFile (target);
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (resolved.isDirectory() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    ASSERT_TRUE (::CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), target.toWideCharPointer(), flags))
        << link.getFullPathName() << " error " << ::GetLastError();
}

void removeTree (const juce::File& file)
{
    if (underWine())
        EXPECT_TRUE (runOnUnixSide ("rm -rf -- \"$1\"", { unixPathOf (file) })) << file.getFullPathName();
    else
        file.deleteRecursively();
}

bool pipesAndLinksCanBeReplaced()
{
    return ! underWine();
}

bool linksToFilesAreSeen()
{
    return ! underWine();
}

bool isPipe (const juce::File& file)
{
    const auto handle = openEntry (file, 0);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const bool pipe = ::GetFileType (handle) == FILE_TYPE_PIPE;
    ::CloseHandle (handle);
    return pipe;
}

void releasePipe (const juce::File& pipe)
{
    const auto handle = ::CreateFileW (pipe.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);

    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle (handle);
}

bool entriesHaveModeBits()
{
    return false;
}

mode_t modeOf (const juce::File& file)
{
    ADD_FAILURE() << "Windows entries have no mode bits: " << file.getFullPathName();
    return 0;
}

void setMode (const juce::File& file, mode_t)
{
    ADD_FAILURE() << "Windows entries have no mode bits: " << file.getFullPathName();
}

mode_t setCreationMask (mode_t)
{
    ADD_FAILURE() << "Windows has no creation mask";
    return 0;
}

bool entryExists (const juce::File& file)
{
    // The folder's own listing names the entry itself, whatever it is.
    WIN32_FIND_DATAW found {};
    const auto search = ::FindFirstFileExW (file.getFullPathName().toWideCharPointer(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return false;

    ::FindClose (search);
    return true;
}

void age (const juce::File& file, int seconds)
{
    if (underWine())
    {
        // Wine follows a link to its target: the link's own times are set on the Unix side.
        const auto when = juce::Time::currentTimeMillis() / 1000 - seconds;
        ASSERT_TRUE (runOnUnixSide ("touch -c -h -d \"@$1\" -- \"$2\"", { std::to_string (when), unixPathOf (file) }))
            << file.getFullPathName();
        return;
    }

    const auto handle = openEntry (file, FILE_WRITE_ATTRIBUTES);
    ASSERT_NE (handle, INVALID_HANDLE_VALUE) << file.getFullPathName();
    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);
    ULARGE_INTEGER ticks { { now.dwLowDateTime, now.dwHighDateTime } };
    ticks.QuadPart -= (ULONGLONG) seconds * 10000000ULL;
    const FILETIME then { ticks.LowPart, ticks.HighPart };
    const bool set = ::SetFileTime (handle, nullptr, &then, &then) != 0;
    ::CloseHandle (handle);
    ASSERT_TRUE (set) << file.getFullPathName();
}

long fileTimeStepNs()
{
    return 100;
}

void setTimes (const juce::File& file, std::int64_t seconds, long nanoseconds)
{
    // 100 ns ticks since 1601.
    const auto ticks = (ULONGLONG) (seconds + 11644473600LL) * 10000000ULL + (ULONGLONG) (nanoseconds / 100);
    const FILETIME time { (DWORD) ticks, (DWORD) (ticks >> 32) };
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE (handle, INVALID_HANDLE_VALUE) << file.getFullPathName();
    const bool set = ::SetFileTime (handle, nullptr, &time, &time) != 0;
    ::CloseHandle (handle);
    ASSERT_TRUE (set) << file.getFullPathName();
}

juce::String endlessDevicePath()
{
    // Under Wine the Unix device itself, which reaches Windows programs through drive Z:.
    return underWine() ? "Z:\\dev\\zero" : "\\\\.\\NUL";
}

bool makeEntryNamedByBytes (const juce::File& folder, const std::string& name, bool asFolder)
{
    // Windows names are UTF-16: what stands for bytes that are no text there is an unpaired
    // surrogate, made here as U+DC00 plus the byte (ASCII stays itself, "/" separates).
    std::wstring path (folder.getFullPathName().toWideCharPointer());

    path += L'\\';

    for (const auto byte : name)
    {
        const auto value = (unsigned char) byte;
        path += value == '/' ? L'\\' : value < 0x80 ? (wchar_t) value : (wchar_t) (0xdc00 + value);
    }

    bool made = false;

    if (asFolder)
    {
        made = ::CreateDirectoryW (path.c_str(), nullptr) != 0;
    }
    else
    {
        const auto handle = ::CreateFileW (path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        made = handle != INVALID_HANDLE_VALUE;

        if (made)
            ::CloseHandle (handle);
    }

    // Wine refuses such names (its Unix side keeps UTF-8): as missing, or inside one as a
    // missing folder.
    const auto error = ::GetLastError();
    const bool refused = error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;

    if (! made && ! (refused && folder.isDirectory()))
        ADD_FAILURE() << folder.getFullPathName() << ": error " << error;

    return made;
}
} // namespace vellmox::test
