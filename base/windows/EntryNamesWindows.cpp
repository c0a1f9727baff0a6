#include "base/EntryNames.h"

namespace vellmox
{
namespace
{
// COM and LPT take the digits 1-9 and the superscripts 1, 2 and 3.
bool isDeviceDigit (juce::juce_wchar c) noexcept { return (c >= '1' && c <= '9') || c == 0xb9 || c == 0xb2 || c == 0xb3; }

// Windows opens the device for the reserved name followed by anything from the first dot on,
// and ignores spaces before that dot.
bool isReservedDeviceName (const juce::String& name)
{
    const auto dot = name.indexOfChar ('.');
    const auto stem = (dot < 0 ? name : name.substring (0, dot)).trimCharactersAtEnd (" ");

    for (auto* device : { "CON", "PRN", "AUX", "NUL" })
        if (stem.equalsIgnoreCase (device))
            return true;

    if (stem.length() == 4 && isDeviceDigit (stem[3]))
    {
        const auto prefix = stem.substring (0, 3);
        return prefix.equalsIgnoreCase ("COM") || prefix.equalsIgnoreCase ("LPT");
    }

    return false;
}
} // namespace

bool isOrdinaryEntryName (const juce::String& name)
{
    if (name.isEmpty() || name.endsWithChar ('.') || name.endsWithChar (' ') || isReservedDeviceName (name))
        return false;

    for (auto c : name)
        if (c < 0x20 || c == 0x7f || juce::String ("\\/:<>\"|?*").containsChar (c))
            return false;

    return true;
}

juce::String makeOrdinaryEntryName (const juce::String& name)
{
    juce::String result;

    for (auto c : name)
        result += c < 0x20 || c == 0x7f || juce::String ("\\/:<>\"|?*").containsChar (c) ? (juce::juce_wchar) '_' : c;

    while (result.endsWithChar ('.') || result.endsWithChar (' '))
        result = result.dropLastCharacters (1) + "_";

    // "CON" becomes "CON_", "nul.txt" "nul_.txt": no longer a device.
    if (isReservedDeviceName (result))
    {
        const auto dot = result.indexOfChar ('.');
        result = dot < 0 ? result + "_" : result.substring (0, dot) + "_" + result.substring (dot);
    }

    return result;
}
} // namespace vellmox
