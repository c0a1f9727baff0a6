/*
 * Checks whether a byte run is well-formed UTF-8, and narrows the directory listing to folders
 * only or files only. listDirectory does the reading and filtering. listWhere keeps each entry
 * whose flag is set, with the flag chosen by a member pointer.
 */
#include "base/DirectoryListing.h"

#include <cstdint>

namespace vellmox
{
bool isValidUtf8 (const char* bytes, size_t length) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + length;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        std::uint32_t code = 0, minimum = 0;

        // The lead byte gives the number of continuation bytes, its payload bits and the smallest
        // code point that needs this length. For example, E2 82 AC gives extra 2 and code 2, then
        // 0x82, then 0x20AC.
        if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1fu; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; minimum = 0x10000; }
        else return false;

        // A sequence cut off by the end of the buffer is invalid.
        if (end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

namespace
{
juce::Array<juce::File> listWhere (const juce::File& folder, bool DirectoryEntry::* kind)
{
    juce::Array<juce::File> result;

    for (auto& entry : listDirectory (folder))
        if (entry.*kind)
            result.add (entry.file);

    return result;
}
} // namespace

juce::Array<juce::File> listSubfolders (const juce::File& folder) { return listWhere (folder, &DirectoryEntry::isDirectory); }
juce::Array<juce::File> listFiles (const juce::File& folder)      { return listWhere (folder, &DirectoryEntry::isFile); }
} // namespace vellmox
