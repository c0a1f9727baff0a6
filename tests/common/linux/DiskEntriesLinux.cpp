/*
 * Linux versions of the tests' disk-entry helpers, built on POSIX calls that take each path's
 * UTF-8 bytes. The readers use lstat, so a symbolic link is examined itself and never its target.
 * The makers fail the running test through gtest assertions instead of returning an error.
 */
#include "tests/common/DiskEntries.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vellmox::test
{
void makePipe (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // mkfifo applies the process's creation mask to 0644.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0) << file.getFullPathName();
}

void makeLink (const juce::String& target, const juce::File& link)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

void removeTree (const juce::File& file)
{
    file.deleteRecursively();
}

bool linksToFilesAreSeen()
{
    return true;
}

bool isPipe (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

void releasePipe (const juce::File& pipe)
{
    // A non-blocking open for writing succeeds only while a reader has the pipe open, and closing
    // it at once gives that reader end-of-file; with no reader the open fails and nothing happens.
    const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd >= 0)
        ::close (fd);
}

bool entriesHaveModeBits()
{
    return true;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    // Only the permission, setuid, setgid and sticky bits are kept, so a regular file's 0100644
    // reads as 0644; a failed lstat leaves the zeroed struct and gives 0.
    return info.st_mode & 07777;
}

void setMode (const juce::File& file, mode_t mode)
{
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0) << file.getFullPathName();
}

mode_t setCreationMask (mode_t mask)
{
    // umask returns the previous mask, which the caller can pass back to restore it.
    return ::umask (mask);
}

bool pipesAndLinksCanBeReplaced()
{
    return true;
}

bool entryExists (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

void age (const juce::File& file, int seconds)
{
    struct timeval now {};
    ::gettimeofday (&now, nullptr);
    // Both access and modification times go back by whole seconds, and lutimes changes a link
    // itself rather than what it points to.
    const struct timeval times[2] = { { now.tv_sec - seconds, 0 }, { now.tv_sec - seconds, 0 } };
    ASSERT_EQ (::lutimes (file.getFullPathName().toRawUTF8(), times), 0) << file.getFullPathName();
}

long fileTimeStepNs()
{
    return 1;
}

void setTimes (const juce::File& file, std::int64_t seconds, long nanoseconds)
{
    const struct timespec times[2] = { { (time_t) seconds, nanoseconds }, { (time_t) seconds, nanoseconds } };
    // Flags 0 make utimensat follow a symbolic link, unlike age.
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0) << file.getFullPathName();
}

juce::String endlessDevicePath()
{
    return "/dev/zero";
}

bool makeEntryNamedByBytes (const juce::File& folder, const std::string& name, bool asFolder)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;

    if (asFolder)
    {
        EXPECT_EQ (::mkdir (path.c_str(), 0755), 0) << folder.getFullPathName();
        return true;
    }

    // O_EXCL makes the open fail on a name that already exists.
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE (fd, 0) << folder.getFullPathName();

    if (fd >= 0)
        ::close (fd);

    return true;
}
} // namespace vellmox::test
