// Presets and favourites at the sizes the reader's bounds allow, and past them.
#include "base/SafeXml.h"
#include "tests/presets/PresetTestSupport.h"

#include <numeric>

using vellmox::test::PresetFolders;

namespace
{
// Locks are the indices 0 to locks-1. Group i is named "Group" followed by i % 7 and holds "Param
// i", so for i = 9 that is "Group 2" with "Param 9".
PresetManager::Preset listPreset (size_t locks, size_t groups)
{
    PresetManager::Preset p;
    p.name = "Big";
    p.category = "Dev";
    p.pluginPath = "/usr/lib/vst3/Some Synth.vst3";
    p.lockedParams.resize (locks);
    std::iota (p.lockedParams.begin(), p.lockedParams.end(), 0);

    for (size_t i = 0; i < groups; ++i)
        p.parameterGroups.push_back ({ "Group " + juce::String ((int) i % 7), {}, "Param " + juce::String ((int) i) });

    return p;
}

// A file of count favourites, as the manager writes them.
juce::String favouritesText (size_t count)
{
    // Entries are named P0 to P(count-1), all in developer Dev.
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VellmoxFavorites version=\"1\">\r\n";

    for (size_t i = 0; i < count; ++i)
        out << "  <F cat=\"Dev\" name=\"P" << (int) i << "\"/>\r\n";

    out << "</VellmoxFavorites>\r\n";
    return out.toString();
}
} // namespace

TEST_F (PresetFolders, PresetOf160000LocksAndGroupsRoundTrips)
{
    auto manager = makeManager();
    // 160000 locks and 160000 groups must survive a save and a load unchanged.
    const auto preset = listPreset (160000, 160000);
    ASSERT_TRUE (manager->savePreset (preset));

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Dev", "Big", loaded));
    EXPECT_EQ (loaded.lockedParams, preset.lockedParams);
    EXPECT_EQ (loaded.parameterGroups, preset.parameterGroups);
}

TEST_F (PresetFolders, PresetIsSavedOnlyWhenItCanBeLoaded)
{
    const auto bound = vellmox::maxXmlListEntries;

    struct Case
    {
        const char* what;
        PresetManager::Preset preset;
        bool saved;
    };

    auto stateOfBound = listPreset (0, 0);
    // The state text alone is as long as the byte limit, so the file that wraps it in XML would go
    // past it.
    stateOfBound.synthStateBase64 = juce::String::repeatedString ("A", (int) vellmox::presetXmlLimits.maxBytes);

    Case cases[] = {
        { "locks and groups at the bound", listPreset (bound, bound), true },
        { "one lock more", listPreset (bound + 1, 0), false },
        { "one group more", listPreset (0, bound + 1), false },
        { "a state text as long as the whole file may be", std::move (stateOfBound), false },
    };

    for (auto& c : cases)
    {
        // Each case gets a fresh manager and starts with no preset file.
        auto manager = makeManager();
        const auto file = manager->getPresetFile ("Dev", "Big");
        file.deleteFile();

        EXPECT_EQ (manager->savePreset (c.preset), c.saved) << c.what;
        EXPECT_EQ (file.existsAsFile(), c.saved) << c.what;

        // Nothing was written on the way, not even a temporary file.
        const auto entries = file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, false);
        // Hidden files are ignored. A refused save must leave the folder empty, and an accepted
        // one must leave only the preset.
        EXPECT_EQ (entries.size(), c.saved ? 1 : 0) << c.what;

        PresetManager::Preset loaded;
        EXPECT_EQ (manager->loadPreset ("Dev", "Big", loaded), c.saved) << c.what;
        EXPECT_EQ (loaded.lockedParams.size(), c.saved ? c.preset.lockedParams.size() : 0) << c.what;
        // Drops the large preset after its case is done.
        c.preset = {};
    }

    // A file past the bound, written by someone else, does not load.
    auto manager = makeManager();
    // bound + 1 locks, written by hand as XML, must be refused on load.
    const auto past = listPreset (bound + 1, 0);
    juce::MemoryOutputStream text;
    text << "<VellmoxPreset name=\"Big\" category=\"Dev\"><LockedParams>";

    for (auto index : past.lockedParams)
        text << "<Param index=\"" << index << "\"/>";

    text << "</LockedParams></VellmoxPreset>";
    writeFile (manager->getPresetFile ("Dev", "Big"), text.toString());
    PresetManager::Preset loaded;
    EXPECT_FALSE (manager->loadPreset ("Dev", "Big", loaded));
}

TEST_F (PresetFolders, PresetWithAStateOf100MegabytesLoads)
{
    auto manager = makeManager();
    auto preset = listPreset (3, 0);
    // 25 << 20 is 26,214,400 repeats of four characters, so the state is 104,857,600 characters
    // long.
    preset.synthStateBase64 = juce::String::repeatedString ("QUJD", 25 << 20);
    ASSERT_TRUE (manager->savePreset (preset));

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Dev", "Big", loaded));
    EXPECT_EQ (loaded.synthStateBase64, preset.synthStateBase64);
}

TEST_F (PresetFolders, FavouritesStopAtWhatTheirFileCanHold)
{
    const auto bound = vellmox::maxXmlListEntries;
    const auto file = presetsDir().getChildFile ("favorites.xml");

    // One past the bound: the file is refused whole.
    writeFile (file, favouritesText (bound + 1));
    // The file is refused whole, so even its first entry, P0, is not a favourite.
    EXPECT_FALSE (makeManager()->isFavorite ("Dev", "P0"));

    // At the bound: read, and a further star changes nothing, in memory or on disk.
    writeFile (file, favouritesText (bound));
    const auto written = file.loadFileAsString();
    auto manager = makeManager();
    // The last entry, P(bound-1), was read.
    EXPECT_TRUE (manager->isFavorite ("Dev", "P" + juce::String ((int) bound - 1)));
    // The list is full, so the new star is dropped and the file stays byte for byte the same.
    manager->setFavorite ("Dev", "One more", true);
    EXPECT_FALSE (manager->isFavorite ("Dev", "One more"));
    EXPECT_EQ (file.loadFileAsString(), written);

    // With room again, the star is kept and read back.
    manager->setFavorite ("Dev", "P0", false);
    manager->setFavorite ("Dev", "One more", true);
    EXPECT_TRUE (makeManager()->isFavorite ("Dev", "One more"));
    EXPECT_FALSE (makeManager()->isFavorite ("Dev", "P0"));
}

TEST_F (PresetFolders, StateTextIsKeptExactlyWhenTheFrameworkCanDecodeIt)
{
    auto manager = makeManager();

    // The expectation for each text comes from juce::Base64::convertFromBase64 on that same text,
    // not from a list written by hand.
    for (const char* text : { "AAECAwQ=", "AA==AAAA", "AAA=", "A=AA", "=AAA", "AAAA=", "AAAAA", "AA AA", "AA-_",
                              "QUJD\xc3\xa9QQ==" })
    {
        const auto state = juce::String::fromUTF8 (text);
        writeFile (manager->getPresetFile ("Dev", "S"), "<VellmoxPreset synthStateBase64=\"" + state + "\"/>");
        juce::MemoryOutputStream decoded;
        const bool decodable = juce::Base64::convertFromBase64 (decoded, state);

        PresetManager::Preset loaded;
        ASSERT_TRUE (manager->loadPreset ("Dev", "S", loaded)) << text;
        // A text the framework cannot decode loads as an empty state, and the load still succeeds.
        EXPECT_EQ (loaded.synthStateBase64, decodable ? state : juce::String()) << text;
    }
}
