/*
 * Tests the tables that drive grouping and default locks: the CSV loader, the keyword group
 * definitions, the default lock words and the embedded table. The loader always skips its first
 * line and stores lowercased, trimmed names mapped to group titles as written. parse prepends a
 * header line so each case string holds only data lines.
 */
#include "editor/params/ParameterNameTables.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
ParameterGroupCsvMap parse (const juce::String& body)
{
    ParameterGroupCsvMap map;
    loadParameterGroupCsv ("Group,Subgroup,Parameter Name\r\n" + body, map);
    return map;
}
} // namespace

// Cases trace the parser. The name is everything after the second comma, so inner commas stay
// ("send, return"). Fields are trimmed, only the name is lowercased, any group title is accepted,
// and the subgroup field is ignored.
TEST (NameTables, CsvLines)
{
    struct Case { const char* line; const char* key; const char* group; };
    const Case cases[] = {
        { "FX,,Delay Time", "delay time", "FX" },
        { "FX,,Send, Return", "send, return", "FX" },
        { "FX ,, Delay Time ", "delay time", "FX" },
        { "Weird Title,,Knob", "knob", "Weird Title" },
        { "FX,ignored,Delay Time", "delay time", "FX" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto map = parse (juce::String (c.line) + "\r\n");
        ASSERT_EQ (map.size(), 1u);
        EXPECT_EQ (map.begin()->first, c.key);
        EXPECT_EQ (map.begin()->second, c.group);
    }
}

TEST (NameTables, CsvLinesThatAreSkipped)
{
    // Skipped lines are those with fewer than three fields, an empty group, or a name that is
    // empty after trimming.
    for (const char* line : { "FX,Delay Time", ",,Delay Time", "FX,,", "FX,,   ", "   ,,Delay", "no commas", "" })
    {
        SCOPED_TRACE (line);
        EXPECT_TRUE (parse (juce::String (line) + "\r\n").empty());
    }
}

TEST (NameTables, CsvHeaderLineBreaksAndRepeats)
{
    ParameterGroupCsvMap map;
    // The first line is never data, whatever it holds.
    loadParameterGroupCsv ("FX,,First\nFILTER,,Cutoff\rFX,,Cutoff\r\nSYNTH,,Osc\r\n", map);
    EXPECT_EQ (map.count ("first"), 0u);
    EXPECT_EQ (map.at ("cutoff"), "FX");  // the later line wins
    EXPECT_EQ (map.at ("osc"), "SYNTH");
    EXPECT_EQ (map.size(), 2u);

    ParameterGroupCsvMap empty;
    loadParameterGroupCsv ("Group,Subgroup,Parameter Name\r\n", empty);
    EXPECT_TRUE (empty.empty());
}

TEST (NameTables, GroupTable)
{
    const auto& defs = paramGroupDefs();
    // Eleven groups in this order; the order decides which group wins when a name matches several.
    ASSERT_EQ (defs.size(), 11u);

    const char* titles[] = { "MASTER & VOLUME", "PAN/WIDTH", "MOD WHEEL / PITCH BEND", "VOICE / POLY", "PITCH / TUNE",
                             "PORTAMENTO", "FILTER", "FX", "ARP / CLIP", "LFO / MOD", "SYNTH" };
    int keywordCount = 0;

    for (size_t i = 0; i < defs.size(); ++i)
    {
        EXPECT_EQ (defs[i].title, titles[i]);
        keywordCount += defs[i].keywords.size();

        // Keywords are lowercase because names are lowercased before matching. Keywords with
        // spaces, such as " in" and "cab ", only match at word edges.
        for (auto& k : defs[i].keywords)
            EXPECT_EQ (k, k.toLowerCase());
    }

    EXPECT_EQ (keywordCount, 79);
    EXPECT_TRUE (defs[0].keywords.contains (" in"));
    EXPECT_TRUE (defs[0].keywords.contains (" off"));
    EXPECT_TRUE (defs[7].keywords.contains ("cab "));
    EXPECT_TRUE (defs[7].keywords.contains ("amp "));
    EXPECT_EQ (defs[4].keywords[defs[4].keywords.size() - 1], "bend range");
}

TEST (NameTables, DefaultLockWords)
{
    const auto& words = defaultLockKeywords();
    EXPECT_EQ (words.size(), 57);

    // Mirrors the substring test used for default locks. A word that matches "Arp Rate" therefore
    // does not match "Arpeggio Rate".
    auto locked = [&] (const juce::String& name)
    {
        const auto lower = name.toLowerCase();
        for (auto& w : words)
            if (lower.contains (w.toLowerCase()))
                return true;
        return false;
    };

    EXPECT_TRUE (locked ("Mono Legato Time"));
    EXPECT_TRUE (locked ("Osc Level"));
    EXPECT_TRUE (locked ("Arp Rate"));
    EXPECT_FALSE (locked ("Arpeggio Rate"));
    EXPECT_FALSE (locked ("Cutoff"));
    EXPECT_TRUE (words.contains ("on / off"));
    EXPECT_TRUE (words.contains ("pattern mode"));
}

TEST (NameTables, TheEmbeddedTable)
{
    const auto& map = parameterGroupCsvMap();
    EXPECT_GT (map.size(), 300u);
    // The same reference on a second call shows the map is built once and kept.
    EXPECT_EQ (&map, &parameterGroupCsvMap());  // built once
    EXPECT_EQ (map.count ("parameter name"), 0u);

    std::set<std::string> titles { "OTHER" };
    for (auto& def : paramGroupDefs())
        titles.insert (def.title.toStdString());

    // Every group must be a defined title or OTHER, and every key must already be lowercase and
    // trimmed.
    for (auto& [name, group] : map)
    {
        EXPECT_TRUE (titles.count (group) > 0) << name << " -> " << group;
        EXPECT_EQ (juce::String (name), juce::String (name).toLowerCase().trim());
    }

    // The file itself: ASCII, header, CR LF line ends, the last line ended too.
    const auto file = juce::File (VELLMOX_SOURCE_DIR).getChildFile ("resources/parameter_groups.csv");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("Group,Subgroup,Parameter Name\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    // Once CR LF pairs are removed, no lone CR or LF may remain in the file.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        ASSERT_LT ((unsigned char) bytes[i], 128u);
}
