/*
 * Windows versions of the preset tests' platform hooks: the module folder inside the built bundle,
 * and a file's access and modification times as raw 100-nanosecond FILETIME ticks. Both time
 * functions open a handle with just the attribute right they need, read or set the times, and
 * close the handle before returning.
 */
#include "tests/presets/PresetPlatform.h"

#include <windows.h>

namespace vellmox::test
{
juce::File productModuleFolder()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3").getChildFile ("Contents").getChildFile ("x86_64-win");
}

namespace
{
// 100-nanosecond ticks since 1601.
std::int64_t ticksOf (const FILETIME& time)
{
    // The high 32 bits of the FILETIME go above the low 32 bits to form one 64-bit count.
    return (std::int64_t) (((std::uint64_t) time.dwHighDateTime << 32) | time.dwLowDateTime);
}

FILETIME filetimeOf (std::int64_t ticks)
{
    // The inverse split: the low 32 bits go to dwLowDateTime and the high 32 bits to
    // dwHighDateTime.
    return { (DWORD) ((std::uint64_t) ticks & 0xffffffffu), (DWORD) ((std::uint64_t) ticks >> 32) };
}

HANDLE openForTimes (const juce::File& file, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file, and the sharing
    // flags let it open an entry that another handle holds.
    return ::CreateFileW (file.getFullPathName().toWideCharPointer(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
} // namespace

bool readExactFileTimes (const juce::File& file, ExactFileTimes& times)
{
    const auto handle = openForTimes (file, FILE_READ_ATTRIBUTES);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    FILETIME accessed {}, modified {};
    // A null creation pointer leaves the creation time unread; the fields are stored even if the
    // call fails, and the result reports it.
    const bool read = ::GetFileTime (handle, nullptr, &accessed, &modified) != 0;
    ::CloseHandle (handle);
    times.accessed = ticksOf (accessed);
    times.modified = ticksOf (modified);
    return read;
}

bool writeExactFileTimes (const juce::File& file, const ExactFileTimes& times)
{
    const auto handle = openForTimes (file, FILE_WRITE_ATTRIBUTES);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const auto accessed = filetimeOf (times.accessed);
    const auto modified = filetimeOf (times.modified);
    // A null creation pointer leaves the file's creation time as it is.
    const bool written = ::SetFileTime (handle, nullptr, &accessed, &modified) != 0;
    ::CloseHandle (handle);
    return written;
}
} // namespace vellmox::test
