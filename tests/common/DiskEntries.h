#pragma once

// Entries other than plain files, and the state of entries, made and read for tests on disk.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vellmox::test
{
// Makes a named pipe at a path where the product expects a file.
inline void makePipe (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0) << file.getFullPathName();
}

inline void makeLink (const juce::String& target, const juce::File& link)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

// The permission bits of an entry itself (a link is not followed).
inline mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

inline bool isPipe (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

// Sets both times of an entry (not following a link) to some seconds ago.
inline void age (const juce::File& file, int seconds)
{
    struct timeval now {};
    ::gettimeofday (&now, nullptr);
    const struct timeval times[2] = { { now.tv_sec - seconds, 0 }, { now.tv_sec - seconds, 0 } };
    ASSERT_EQ (::lutimes (file.getFullPathName().toRawUTF8(), times), 0) << file.getFullPathName();
}
} // namespace vellmox::test
