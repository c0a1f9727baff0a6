/*
 * Creates the file anew and holds it open with no sharing, so other opens of it are refused until
 * the returned holder closes the handle.
 */
#include "tests/common/RefusedEntry.h"

#include <windows.h>

namespace vellmox::test
{
namespace
{
struct HeldFile : RefusedEntry
{
    explicit HeldFile (HANDLE h) : handle (h) {}
    ~HeldFile() override { ::CloseHandle (handle); }
    HANDLE handle;
};
} // namespace

std::unique_ptr<RefusedEntry> makeRefusedEntry (const juce::File& file)
{
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);

    // Also taken when the file already exists, since CREATE_NEW never opens an existing file.
    if (handle == INVALID_HANDLE_VALUE)
        return {};

    return std::make_unique<HeldFile> (handle);
}
} // namespace vellmox::test
