#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vellmox
{
// What tells one version of a file from another without reading it: the file's identity on its
// volume (a replacement by rename gives a new one), its size and its modification time at the
// finest resolution the system keeps (the framework's times are milliseconds, too coarse for
// two writes within one).
struct FileStamp
{
    bool exists = false;
    std::uint64_t volume = 0;   // device (Linux), volume serial number (Windows)
    std::uint64_t identity = 0; // inode (Linux), file index (Windows)
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds (Linux), 100-nanosecond ticks (Windows)

    bool operator== (const FileStamp& other) const noexcept
    {
        return exists == other.exists && volume == other.volume && identity == other.identity
            && size == other.size && modified == other.modified;
    }

    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

// The stamp of the file a path names now (links followed); a missing or unreadable entry gives a
// stamp with exists false.
FileStamp readFileStamp (const juce::File& file);
} // namespace vellmox
