// Which names Windows takes for one ordinary folder entry, and how names are made so.
#include "base/EntryNames.h"

#include <gtest/gtest.h>

// Every name in the first list must be refused, and making a name from it must give one that
// passes; the empty name is only refused, since nothing is made from it.
TEST (EntryNamesWindows, DevicesStreamsAndTrailingDotsOrSpacesAreNoOrdinaryNames)
{
    for (auto* name : { "CON", "con", "Prn", "AUX", "NUL", "nul.xml", "NUL .xml", "CON.tar.gz", "COM1", "com9.txt", "LPT1",
                        "lpt9", "COM\xc2\xb9", "LPT\xc2\xb3.xml", "name.", "name ", "a:b", "file.xml:stream", "a/b", "a\\b",
                        "a<b", "a>b", "a|b", "a?b", "a*b", "a\"b", "tab\there", "" })
    {
        const auto text = juce::String::fromUTF8 (name);
        SCOPED_TRACE (text);
        EXPECT_FALSE (vellmox::isOrdinaryEntryName (text));

        if (text.isNotEmpty())
            EXPECT_TRUE (vellmox::isOrdinaryEntryName (vellmox::makeOrdinaryEntryName (text)))
                << vellmox::makeOrdinaryEntryName (text);
    }

    // Names that merely contain or begin with a device name, COM0 and COM10 outside the numbered
    // devices, and a leading dot all pass and are given back unchanged.
    for (auto* name : { "CONSOLE", "CON_", "COM0", "COM10", "LPT", "xNUL", "nul_.xml", "Preset (2)", "%", "a.b", ".hidden" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (vellmox::isOrdinaryEntryName (name));
        EXPECT_EQ (vellmox::makeOrdinaryEntryName (name), name);
    }
}

TEST (EntryNamesWindows, MadeNamesChangeAsLittleAsPossible)
{
    const std::pair<const char*, const char*> cases[] = {
        { "CON", "CON_" }, { "nul", "nul_" }, { "COM1", "COM1_" }, { "nul.xml", "nul_.xml" },
        { "name.", "name_" }, { "name ", "name_" }, { "a:b", "a_b" }, { "x?y*", "x_y_" },
    };

    // A forbidden character, trailing dot or trailing space becomes one underscore, and a device
    // name gets an underscore before its first extension, so CON.tar.gz style names keep their
    // extensions.
    for (auto& [name, made] : cases)
        EXPECT_EQ (vellmox::makeOrdinaryEntryName (name), made) << name;
}
