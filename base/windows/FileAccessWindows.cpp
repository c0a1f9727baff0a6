/*
 * Implements reading, copying, atomic writing and removal of regular files on Windows. Every read
 * and copy source goes through openRegular, which refuses folders, devices, pipes and reserved
 * names before any data moves, and the open handle is then read by readFully. Writes never touch
 * the target directly: they go to a ".vx" plus eight hex digits temporary beside it, which is
 * flushed and then renamed onto the target with MoveFileExW. Each write first deletes stale
 * temporaries left in that folder, and every handle is a windows::Handle, so it closes when its
 * scope ends.
 */
#include "base/FileAccess.h"
#include "base/FileReading.h"

#include "base/EntryNames.h"
#include "base/windows/WindowsFiles.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vellmox
{
namespace
{
// One hour in milliseconds: a temporary untouched for less than this may still be in use and is
// kept.
constexpr juce::int64 leftoverAgeMs = 60 * 60 * 1000;
// Must match the width of the "%08x" format in createTemporary, or leftovers would never be
// recognised.
constexpr int temporaryHexDigits = 8;

using windows::Handle;
using windows::widePath;

// Opens a file for reading without ever waiting: a pipe or a device opened this way is seen by
// GetFileType and refused before anything is read from it. A folder is never opened.
FileReadStatus openRegular (const juce::File& file, Handle& result, juce::uint64& size)
{
    const auto path = widePath (file);

    // widePath is empty only for an empty path, which is reported as missing.
    if (path.empty())
        return FileReadStatus::missing;

    // A device name (CON, NUL, COM1...) or a stream names no regular file.
    if (! isOrdinaryEntryName (file.getFileName()))
        return FileReadStatus::notRegular;

    // CreateFileW without backup semantics cannot open a folder, so folders are refused here;
    // unknown attributes fall through so the open reports the real error.
    const auto attributes = ::GetFileAttributesW (path.c_str());

    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileReadStatus::notRegular;

    // OPEN_EXISTING never creates anything, and the sharing flags let other programs keep writing,
    // renaming or deleting the file.
    result.reset (::CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));

    if (! result.isValid())
    {
        const auto error = ::GetLastError();

        // A pipe whose instances are all taken.
        if (error == ERROR_PIPE_BUSY)
            return FileReadStatus::notRegular;

        // Not-found style errors become missing; others, such as a denied access, become failed.
        return windows::isMissingError (error) ? FileReadStatus::missing : FileReadStatus::failed;
    }

    if (::GetFileType (result.get()) != FILE_TYPE_DISK)
        return FileReadStatus::notRegular;

    BY_HANDLE_FILE_INFORMATION info {};

    if (! ::GetFileInformationByHandle (result.get(), &info))
        return FileReadStatus::failed;

    // The entry may have changed between the attribute query and the open, so the handle's own
    // attributes decide.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileReadStatus::notRegular;

    // For example, a high part of 1 and a low part of 0 give 4294967296 bytes.
    size = ((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow;
    return FileReadStatus::ok;
}

// Reads until the buffer is full or the file ends; -1 on an error.
juce::int64 readFully (HANDLE file, char* buffer, size_t size)
{
    size_t done = 0;

    while (done < size)
    {
        DWORD got = 0;
        // Each call asks for at most 1 GiB so the count fits a DWORD; a 3 GiB buffer takes three
        // calls.
        const auto wanted = (DWORD) std::min (size - done, (size_t) 1 << 30);

        // A broken pipe counts as the end of data, returning what was read so far.
        if (! ::ReadFile (file, buffer + done, wanted, &got, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE ? (juce::int64) done : -1;

        // Zero bytes means end of file, so the result is shorter than size; copyRegularFile stops
        // on that.
        if (got == 0)
            break;

        done += got;
    }

    return (juce::int64) done;
}

bool writeFully (HANDLE file, const char* data, size_t size)
{
    while (size > 0)
    {
        DWORD written = 0;
        const auto wanted = (DWORD) std::min (size, (size_t) 1 << 30);

        // A write that accepts nothing counts as failure, so the loop cannot spin forever.
        if (! ::WriteFile (file, data, wanted, &written, nullptr) || written == 0)
            return false;

        data += written;
        size -= written;
    }

    return true;
}

bool isTemporaryName (const wchar_t* name) noexcept
{
    // Checks stop at the first mismatch, so a name shorter than ".vx" plus eight digits is never
    // read past its terminator.
    if (name[0] != L'.' || name[1] != L'v' || name[2] != L'x')
        return false;

    for (int i = 0; i < temporaryHexDigits; ++i)
    {
        const auto c = name[3 + i];

        // Only lowercase hex digits match, as "%08x" writes them: ".vx00ff12ab" matches,
        // ".vx00FF12AB" does not.
        if (! ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    }

    return name[3 + temporaryHexDigits] == 0;
}

juce::int64 millisecondsOf (const FILETIME& time)
{
    const auto ticks = ((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime;
    // 100 ns ticks since 1601-01-01.
    return (juce::int64) (ticks / 10000) - (juce::int64) 11644473600000LL;
}

// Our own temporary files that an interrupted write left behind. Only regular files old
// enough that no other instance can still be writing them; links and all else stay.
void removeLeftoverTemporaries (const std::wstring& folder)
{
    WIN32_FIND_DATAW found {};
    // The ".vx*" pattern only narrows the search; isTemporaryName decides exactly.
    const auto search = ::FindFirstFileExW ((folder + L"\\.vx*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return;

    const auto now = juce::Time::currentTimeMillis();
    // Names are collected first and deleted only after the search handle is closed.
    std::vector<std::wstring> stale;

    do
    {
        const auto attributes = found.dwFileAttributes;

        if (isTemporaryName (found.cFileName)
            && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0
            && now - millisecondsOf (found.ftLastWriteTime) >= leftoverAgeMs)
            stale.emplace_back (found.cFileName);
    }
    while (::FindNextFileW (search, &found));

    ::FindClose (search);

    // A link that shows as a plain file (a Unix link under Wine) resolves to another place.
    for (auto& name : stale)
    {
        // Each candidate is deleted only if its path resolves to the entry itself, not to a linked
        // file elsewhere.
        const auto path = folder + L"\\" + name;

        if (windows::resolvesToItself (path))
            ::DeleteFileW (path.c_str());
    }
}

std::wstring folderOf (const std::wstring& path)
{
    const auto slash = path.find_last_of (L"\\/");
    // "C:\a\b.txt" gives "C:\a"; a bare "b.txt" gives ".", the current folder.
    return slash == std::wstring::npos ? std::wstring (L".") : path.substr (0, slash);
}

// A new temporary file beside the target, for writing only.
Handle createTemporary (const std::wstring& folder, std::wstring& path)
{
    // Only a name collision retries; any other failure returns the invalid handle at once, and
    // after 16 collisions an empty Handle comes back.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // Writes run on several threads (the scan writes its files on its own): no shared generator.
        wchar_t name[16];
        // A random 32-bit value printed as eight lowercase hex digits, the form isTemporaryName
        // recognises.
        std::swprintf (name, 16, L".vx%08x", (unsigned) std::random_device() ());
        path = folder + L"\\" + name;

        // CREATE_NEW never opens an existing file, and no sharing keeps others out while it is
        // written.
        Handle file (::CreateFileW (path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));

        if (file.isValid() || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }

    return {};
}

enum class Publish { replacing, keepingExisting };

// Flushes the temporary file and gives it the target's name. Without replacing, a target that
// exists already wins and the temporary file goes.
bool publish (Handle& file, const std::wstring& temporary, const std::wstring& target, Publish how)
{
    // Data is flushed before the rename so the target never names a file whose contents are not
    // yet on disk; the close runs even if the flush failed.
    const bool flushed = ::FlushFileBuffers (file.get()) != 0;
    const bool closed = file.close();

    if (! flushed || ! closed)
    {
        ::DeleteFileW (temporary.c_str());
        return false;
    }

    // Write-through makes the move return only once it is on disk; without
    // MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (how == Publish::replacing ? MOVEFILE_REPLACE_EXISTING : 0);

    if (::MoveFileExW (temporary.c_str(), target.c_str(), flags))
        return true;

    ::DeleteFileW (temporary.c_str());
    return false;
}

bool targetExists (const std::wstring& path)
{
    // Any error other than a not-found style one counts as existing, so a non-replacing copy
    // refuses when it cannot tell.
    return ::GetFileAttributesW (path.c_str()) != INVALID_FILE_ATTRIBUTES
           || ! windows::isMissingError (::GetLastError());
}
} // namespace

FileReadResult readRegularFile (const juce::File& file, size_t maxBytes)
{
    Handle handle;
    juce::uint64 size = 0;

    if (const auto status = openRegular (file, handle, size); status != FileReadStatus::ok)
    {
        FileReadResult result;
        result.status = status;
        return result;
    }

    // The size found at open and maxBytes go to detail::readOpenFile, which pulls data through
    // this lambda from the open handle.
    return detail::readOpenFile ([&] (char* buffer, size_t size) { return (juce::int64) readFully (handle.get(), buffer, size); }, size, maxBytes);
}

FileReadStatus readRegularFileInPieces (const juce::File& file, size_t maxBytes,
                                        const std::function<bool (const char* data, size_t size)>& consume)
{
    Handle handle;
    juce::uint64 size = 0;

    if (const auto status = openRegular (file, handle, size); status != FileReadStatus::ok)
        return status;

    return detail::readOpenFileInPieces ([&] (char* buffer, size_t size) { return (juce::int64) readFully (handle.get(), buffer, size); }, size, maxBytes, consume);
}

bool copyRegularFile (const juce::File& source, const juce::File& target, bool replaceExisting)
{
    Handle in;
    juce::uint64 size = 0;

    if (openRegular (source, in, size) != FileReadStatus::ok)
        return false;

    const auto targetPath = widePath (target);

    // Checked early to skip the work; publish's move without replacing still refuses a target that
    // appears meanwhile.
    if (targetPath.empty() || (! replaceExisting && targetExists (targetPath)))
        return false;

    FILETIME created {}, accessed {}, written {};
    // A failure here is kept and makes the whole copy fail after the data is written.
    const bool haveTimes = ::GetFileTime (in.get(), &created, &accessed, &written) != 0;

    std::wstring temporary;
    const auto folder = folderOf (targetPath);
    removeLeftoverTemporaries (folder);
    auto out = createTemporary (folder, temporary);

    if (! out.isValid())
        return false;

    std::vector<char> buffer (detail::firstPieceBytes);
    bool copied = true;

    for (;;)
    {
        const auto got = readFully (in.get(), buffer.data(), buffer.size());

        if (got < 0 || ! writeFully (out.get(), buffer.data(), (size_t) got))
        {
            copied = false;
            break;
        }

        // A short read means end of file; a file that is an exact multiple of the buffer ends with
        // one zero-byte read, which writeFully accepts.
        if ((size_t) got < buffer.size())
            break;
    }

    // The creation time stays the temporary's own; access and write times come from the source.
    copied = copied && haveTimes && ::SetFileTime (out.get(), nullptr, &accessed, &written) != 0;

    if (! copied)
    {
        // Closed before the delete, since the temporary was opened with no sharing.
        out.close();
        ::DeleteFileW (temporary.c_str());
        return false;
    }

    return publish (out, temporary, targetPath, replaceExisting ? Publish::replacing : Publish::keepingExisting);
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = widePath (target);

    // A folder at the target is never replaced by a file.
    if (targetPath.empty() || target.isDirectory())
        return false;

    const auto folder = folderOf (targetPath);
    removeLeftoverTemporaries (folder);

    std::wstring temporary;
    auto file = createTemporary (folder, temporary);

    if (! file.isValid())
        return false;

    if (! writeFully (file.get(), static_cast<const char*> (data), size))
    {
        file.close();
        ::DeleteFileW (temporary.c_str());
        return false;
    }

    return publish (file, temporary, targetPath, Publish::replacing);
}

bool removeEntry (const juce::File& entry)
{
    const auto path = widePath (entry);
    // An empty or missing path gives false.
    const auto attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW (path.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;

    // A link (reparse point) goes itself.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW (path.c_str()) != 0
                                                            : ::DeleteFileW (path.c_str()) != 0;

    // A plain file is deleted only when its path does not lead to a linked file elsewhere.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return windows::resolvesToItself (path) && ::DeleteFileW (path.c_str()) != 0;

    bool whole = true;

    // The child is removed before whole is tested, so every child is tried even after one fails.
    for (auto& child : entry.findChildFiles (juce::File::findFilesAndDirectories, false))
        whole = removeEntry (child) && whole;

    // The folder itself goes only when all its children went.
    return whole && ::RemoveDirectoryW (path.c_str()) != 0;
}
} // namespace vellmox
