/*
 * Linux versions of the preset tests' platform hooks: the product module folder inside the built
 * bundle, and a file's access and modification times in nanoseconds, read with stat and written
 * back with utimensat so another time can be restored exactly.
 */
#include "tests/presets/PresetPlatform.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vellmox::test
{
juce::File productModuleFolder()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/x86_64-linux");
}

namespace
{
constexpr std::int64_t nanosecondsPerSecond = 1000000000;

std::int64_t nanosecondsOf (const struct timespec& time)
{
    // For example, tv_sec 1 and tv_nsec 500000000 give 1500000000.
    return (std::int64_t) time.tv_sec * nanosecondsPerSecond + time.tv_nsec;
}

struct timespec timespecOf (std::int64_t nanoseconds)
{
    struct timespec time {};
    // Division and remainder undo nanosecondsOf: 1500000000 gives tv_sec 1 and tv_nsec 500000000.
    time.tv_sec = (time_t) (nanoseconds / nanosecondsPerSecond);
    time.tv_nsec = (long) (nanoseconds % nanosecondsPerSecond);
    return time;
}
} // namespace

bool readExactFileTimes (const juce::File& file, ExactFileTimes& times)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    times.accessed = nanosecondsOf (info.st_atim);
    times.modified = nanosecondsOf (info.st_mtim);
    return true;
}

bool writeExactFileTimes (const juce::File& file, const ExactFileTimes& times)
{
    const struct timespec both[2] = { timespecOf (times.accessed), timespecOf (times.modified) };
    // Array element 0 sets the access time and element 1 the modification time; flags 0 follows a
    // symbolic link to its target.
    return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), both, 0) == 0;
}
} // namespace vellmox::test
