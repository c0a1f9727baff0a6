/*
 * Reads, copies and writes whole files on Linux without waiting on a pipe or device and without
 * leaving a half-written target. Reads open the file non-blocking and refuse anything fstat does
 * not call a regular file. Copies and writes go into a new hidden temporary in the target's
 * folder. That temporary is flushed, renamed over the target (or linked beside it when nothing may
 * be replaced), and then the folder is synced. Each such write first clears the folder of
 * temporaries that an interrupted write left more than an hour ago.
 */
#include "base/FileAccess.h"
#include "base/FileReading.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace vellmox
{
namespace
{
constexpr time_t leftoverAgeSeconds = 60 * 60;
// Eight digits match the zero-padded "%08x" that createTemporary writes, as in ".vx0000a3f1".
constexpr int temporaryHexDigits = 8;

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

// Owns one descriptor and closes it when destroyed, so every early return after an open releases
// it.
struct Descriptor
{
    explicit Descriptor (int f = -1) noexcept : fd (f) {}
    ~Descriptor() { reset(); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    void reset() noexcept
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

    int fd;
};

// Opens a file for reading without ever waiting: a pipe or a device opened this way is seen
// by fstat and refused before anything is read from it.
FileReadStatus openRegular (const juce::File& file, Descriptor& result, struct stat& info)
{
    const auto path = pathOf (file);

    if (path.empty())
        return FileReadStatus::missing;

    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
    {
        // errno is saved before stat below can change it.
        const auto error = errno;

        if (error == ENOENT || error == ENOTDIR)
            return FileReadStatus::missing;

        // A socket cannot be opened at all.
        struct stat seen {};
        // stat tells a non-regular entry (notRegular) apart from a regular file that still could
        // not be opened, for example for lack of permission (failed).
        return ::stat (path.c_str(), &seen) == 0 && ! S_ISREG (seen.st_mode) ? FileReadStatus::notRegular
                                                                             : FileReadStatus::failed;
    }

    // The descriptor is handed over before fstat, so the caller's Descriptor closes it whatever
    // fstat finds.
    result.fd = fd;

    if (::fstat (fd, &info) != 0)
        return FileReadStatus::failed;

    return S_ISREG (info.st_mode) ? FileReadStatus::ok : FileReadStatus::notRegular;
}

// Reads until the buffer is full or the file ends; -1 on an error.
ssize_t readFully (int fd, char* buffer, size_t size)
{
    size_t done = 0;

    // Interrupted reads are retried and short reads just continue, so fewer bytes than size come
    // back only at end of file.
    while (done < size)
    {
        const auto got = ::read (fd, buffer + done, size - done);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return -1;

        if (got == 0)
            break;

        done += (size_t) got;
    }

    return (ssize_t) done;
}

bool writeFully (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        // A write of zero bytes counts as a failure, so a stuck file cannot loop forever.
        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool isTemporaryName (const char* name) noexcept
{
    // Matches only ".vx" followed by exactly eight lowercase hex digits and then the end of the
    // name.
    if (std::strncmp (name, ".vx", 3) != 0)
        return false;

    for (int i = 0; i < temporaryHexDigits; ++i)
    {
        const auto c = name[3 + i];

        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }

    return name[3 + temporaryHexDigits] == 0;
}

// Our own temporary files that an interrupted write left behind. Only regular files old
// enough that no other instance can still be writing them; links and all else stay.
void removeLeftoverTemporaries (const std::string& folder)
{
    const int folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd < 0)
        return;

    const int listFd = ::dup (folderFd);
    auto* dir = listFd >= 0 ? ::fdopendir (listFd) : nullptr;

    if (dir == nullptr)
    {
        if (listFd >= 0)
            ::close (listFd);

        ::close (folderFd);
        return;
    }

    const auto now = std::time (nullptr);
    std::vector<std::string> stale;

    while (auto* entry = ::readdir (dir))
    {
        if (! isTemporaryName (entry->d_name))
            continue;

        struct stat info {};

        // AT_SYMLINK_NOFOLLOW makes a link named like a temporary report itself as a link, so it
        // is never removed.
        if (::fstatat (folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG (info.st_mode) && now - info.st_mtime >= leftoverAgeSeconds)
            stale.emplace_back (entry->d_name);
    }

    ::closedir (dir);

    // Names are gathered first and unlinked after the listing is closed, so the folder does not
    // change while readdir walks it.
    for (auto& name : stale)
        ::unlinkat (folderFd, name.c_str(), 0);

    ::close (folderFd);
}

void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

// A new temporary file beside the target, created with the given mode (the umask applies).
int createTemporary (const std::string& folder, mode_t mode, std::string& path)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // Writes run on several threads (the scan writes its files on its own): no shared generator.
        char name[16];
        std::snprintf (name, sizeof (name), ".vx%08x", (unsigned) std::random_device() ());
        path = folder + (folder == "/" ? "" : "/") + name;
        // O_EXCL never opens an existing file. A name already taken leads to a new random name, up
        // to 16 tries, while any other error ends the attempts with -1.
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    return -1;
}

enum class Publish { replacing, keepingExisting };

// Flushes the temporary file and gives it the target's name. Without replacing, a target that
// exists already wins and the temporary file goes.
bool publish (int fd, const std::string& temporary, const std::string& target, Publish how)
{
    // The data is flushed before the rename, so the target's name never points at content held
    // only in memory. A failed flush or close removes the temporary and leaves the target as it
    // was.
    const bool flushed = ::fsync (fd) == 0;
    const bool closed = ::close (fd) == 0;

    if (! flushed || ! closed)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    bool moved = false, linked = false;

    if (how == Publish::replacing)
    {
        moved = ::rename (temporary.c_str(), target.c_str()) == 0;
    }
    else
    {
        // RENAME_NOREPLACE fails with EEXIST when the target exists, and the temporary is then
        // removed below.
        moved = ::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;

        // File systems without the flag: a hard link never replaces anything either.
        if (! moved && (errno == EINVAL || errno == ENOSYS))
            moved = linked = ::link (temporary.c_str(), target.c_str()) == 0;
    }

    // After a link both names refer to the file, so only the temporary's name goes; after a
    // failure the temporary itself goes.
    if (! moved || linked)
        ::unlink (temporary.c_str());

    // Syncing the folder makes the new name itself durable.
    if (moved)
        syncFolder (folderOf (target));

    return moved;
}
} // namespace

FileReadResult readRegularFile (const juce::File& file, size_t maxBytes)
{
    Descriptor fd;
    struct stat info {};

    if (const auto status = openRegular (file, fd, info); status != FileReadStatus::ok)
    {
        FileReadResult result;
        result.status = status;
        return result;
    }

    // The size from fstat goes along as the expected length, and the reads use readFully on the
    // descriptor opened without waiting.
    return detail::readOpenFile ([&] (char* buffer, size_t size) { return (juce::int64) readFully (fd.fd, buffer, size); }, (juce::uint64) info.st_size, maxBytes);
}

FileReadStatus readRegularFileInPieces (const juce::File& file, size_t maxBytes,
                                        const std::function<bool (const char* data, size_t size)>& consume)
{
    Descriptor fd;
    struct stat info {};

    if (const auto status = openRegular (file, fd, info); status != FileReadStatus::ok)
        return status;

    return detail::readOpenFileInPieces ([&] (char* buffer, size_t size) { return (juce::int64) readFully (fd.fd, buffer, size); }, (juce::uint64) info.st_size, maxBytes, consume);
}

bool copyRegularFile (const juce::File& source, const juce::File& target, bool replaceExisting)
{
    Descriptor in;
    struct stat info {};

    if (openRegular (source, in, info) != FileReadStatus::ok)
        return false;

    const auto targetPath = pathOf (target);

    // An existing target is refused here when it may not be replaced; publish refuses it again in
    // case one appears in the meantime.
    if (targetPath.empty() || (! replaceExisting && ::access (targetPath.c_str(), F_OK) == 0))
        return false;

    std::string temporary;
    const auto folder = folderOf (targetPath);
    removeLeftoverTemporaries (folder);
    // The temporary is created 0600, so the copy stays private while it is written; it takes the
    // source's mode only at the end.
    const int out = createTemporary (folder, 0600, temporary);

    if (out < 0)
        return false;

    std::vector<char> buffer (detail::firstPieceBytes);
    bool copied = true;

    for (;;)
    {
        const auto got = readFully (in.fd, buffer.data(), buffer.size());

        if (got < 0 || ! writeFully (out, buffer.data(), (size_t) got))
        {
            copied = false;
            break;
        }

        // readFully returns less than a full buffer only at end of file, so a short piece is the
        // last one.
        if ((size_t) got < buffer.size())
            break;
    }

    // The copy takes the source's access and modification times and its permission bits, setuid,
    // setgid and sticky included.
    const struct timespec times[2] = { info.st_atim, info.st_mtim };
    copied = copied && ::fchmod (out, info.st_mode & 07777) == 0;
    copied = copied && ::futimens (out, times) == 0;

    if (! copied)
    {
        ::close (out);
        ::unlink (temporary.c_str());
        return false;
    }

    return publish (out, temporary, targetPath, replaceExisting ? Publish::replacing : Publish::keepingExisting);
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = pathOf (target);

    if (targetPath.empty() || target.isDirectory())
        return false;

    const auto folder = folderOf (targetPath);
    removeLeftoverTemporaries (folder);

    // A replaced file keeps its mode; a new one gets what the umask leaves of 0666.
    struct stat existing {};
    const bool replacing = ::stat (targetPath.c_str(), &existing) == 0;

    std::string temporary;
    // For a replacement the temporary starts at 0600 and takes the old mode through fchmod once
    // the data is written.
    const int fd = createTemporary (folder, replacing ? 0600 : 0666, temporary);

    if (fd < 0)
        return false;

    if (! writeFully (fd, static_cast<const char*> (data), size)
        || (replacing && ::fchmod (fd, existing.st_mode & 07777) != 0))
    {
        ::close (fd);
        ::unlink (temporary.c_str());
        return false;
    }

    return publish (fd, temporary, targetPath, Publish::replacing);
}

bool removeEntry (const juce::File& entry)
{
    // A folder is removed with everything in it; links inside are removed, not followed.
    return entry.isDirectory() ? entry.deleteRecursively (false) : entry.deleteFile();
}
} // namespace vellmox
