#include "base/FileLock.h"
#include "base/windows/WindowsFiles.h"

#include <windows.h>

namespace vellmox
{
struct InterProcessFileLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    bool held = false;
};

namespace
{
// The first byte of the lock file: a range lock needs no byte to exist.
bool lockFirstByte (HANDLE file)
{
    OVERLAPPED where {};
    return ::LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != FALSE;
}
} // namespace

InterProcessFileLock::InterProcessFileLock (const juce::File& lockFile, int timeoutMs)
    : handle (std::make_unique<Handle>())
{
    const auto path = lockFile.getFullPathName();

    if (path.isEmpty())
        return;

    lockFile.getParentDirectory().createDirectory();

    // A reparse point (link, junction) is opened itself, not followed, and then refused below.
    const auto open = [&path] (DWORD disposition)
    {
        return ::CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };

    // A missing lock file is made only as a new entry: under Wine a Unix link is followed
    // whatever the flags, and opening a dangling one "always" would make the file it points to.
    // A new entry that exists already is another holder's file, or such a link.
    handle->file = open (OPEN_EXISTING);

    if (handle->file == INVALID_HANDLE_VALUE && windows::isMissingError (::GetLastError()))
    {
        handle->file = open (CREATE_NEW);

        if (handle->file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
            handle->file = open (OPEN_EXISTING);
    }

    if (handle->file == INVALID_HANDLE_VALUE)
        return;

    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileType (handle->file) != FILE_TYPE_DISK
        || ! ::GetFileInformationByHandle (handle->file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return;

    // Range locks belong to the handle: two holders in one process exclude each other as two
    // processes do.
    const auto start = ::GetTickCount64();

    for (DWORD pause = 1;; pause = pause * 2 > 20 ? 20 : pause * 2)
    {
        if (lockFirstByte (handle->file))
        {
            handle->held = true;
            return;
        }

        if (::GetLastError() != ERROR_LOCK_VIOLATION)
            return;

        if (::GetTickCount64() - start >= (ULONGLONG) (timeoutMs < 0 ? 0 : timeoutMs))
            return;

        ::Sleep (pause);
    }
}

InterProcessFileLock::~InterProcessFileLock()
{
    if (handle->file != INVALID_HANDLE_VALUE)
    {
        if (handle->held)
        {
            OVERLAPPED where {};
            ::UnlockFileEx (handle->file, 0, 1, 0, &where);
        }

        ::CloseHandle (handle->file);
    }
}

bool InterProcessFileLock::isHeld() const noexcept
{
    return handle->held;
}
} // namespace vellmox
