/*
 * Reads a file's device, inode, size and modification time into a stamp, with links followed; when
 * the path is empty or stat fails, the stamp stays as constructed.
 */
#include "base/FileStamp.h"

#include <sys/stat.h>

namespace vellmox
{
FileStamp readFileStamp (const juce::File& file)
{
    FileStamp stamp;
    const auto path = file.getFullPathName().toStdString();
    struct stat info {};

    if (path.empty() || ::stat (path.c_str(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.volume = (std::uint64_t) info.st_dev;
    stamp.identity = (std::uint64_t) info.st_ino;
    stamp.size = (std::uint64_t) info.st_size;
    // Nanoseconds since the epoch: 2 s and 500 ns give 2000000500.
    stamp.modified = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + (std::int64_t) info.st_mtim.tv_nsec;
    return stamp;
}
} // namespace vellmox
