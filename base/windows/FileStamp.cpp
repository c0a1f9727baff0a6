#include "base/FileStamp.h"

#include <windows.h>

namespace vellmox
{
FileStamp readFileStamp (const juce::File& file)
{
    FileStamp stamp;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return stamp;

    // No access right is needed for the attributes; every sharing mode lets a writer rename or
    // replace the file meanwhile. Folders open only with backup semantics.
    const HANDLE h = ::CreateFileW (path.toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (h == INVALID_HANDLE_VALUE)
        return stamp;

    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileInformationByHandle (h, &info))
    {
        stamp.exists = true;
        stamp.volume = (std::uint64_t) info.dwVolumeSerialNumber;
        stamp.identity = ((std::uint64_t) info.nFileIndexHigh << 32) | (std::uint64_t) info.nFileIndexLow;
        stamp.size = ((std::uint64_t) info.nFileSizeHigh << 32) | (std::uint64_t) info.nFileSizeLow;
        stamp.modified = (std::int64_t) (((std::uint64_t) info.ftLastWriteTime.dwHighDateTime << 32)
                                         | (std::uint64_t) info.ftLastWriteTime.dwLowDateTime);
    }

    ::CloseHandle (h);
    return stamp;
}
} // namespace vellmox
