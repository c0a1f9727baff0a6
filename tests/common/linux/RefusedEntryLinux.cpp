/*
 * On Linux a refused entry is an owner-only named pipe; an empty pointer means mkfifo failed.
 */
#include "tests/common/RefusedEntry.h"

#include <sys/stat.h>

namespace vellmox::test
{
std::unique_ptr<RefusedEntry> makeRefusedEntry (const juce::File& file)
{
    if (::mkfifo (file.getFullPathName().toRawUTF8(), 0600) != 0)
        return {};

    return std::make_unique<RefusedEntry>();
}
} // namespace vellmox::test
