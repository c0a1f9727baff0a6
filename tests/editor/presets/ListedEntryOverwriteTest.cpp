// Writing a preset over the entry it was listed as: the listed folder and file name are used as
// they stand, and names that could address anything else write nothing.
#include "tests/editor/presets/PresetUiSupport.h"

namespace vellmox::test
{
namespace
{
class ListedEntryOverwrite : public PresetWindowTest
{
protected:
    PresetManager::Preset preset (const juce::String& memo) const
    {
        PresetManager::Preset p;
        p.name = "Warm (7%)";
        p.category = "Acme";
        p.pluginPath = "/plugins/" + memo + ".vst3";
        return p;
    }
};

TEST_F (ListedEntryOverwrite, WritesTheListedFileAsItStands)
{
    // A factory file whose folder and stem are not what the cleaned names would give.
    writeFile (presetsDir().getChildFile ("Acme.Audio/Warm.v2.xml"), presetText ("Warm (7%)"));
    writeFile (presetsDir().getChildFile ("Acme.Audio/~home.xml"), presetText ("Home"));
    manager = makeManager();

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Acme.Audio", "Warm.v2", loaded));
    EXPECT_EQ (loaded.listedCategory, "Acme.Audio");
    EXPECT_EQ (loaded.listedName, "Warm.v2");

    EXPECT_TRUE (manager->savePresetOver ("Acme.Audio", "Warm.v2", preset ("Over")));
    EXPECT_TRUE (manager->savePresetOver ("Acme.Audio", "~home", preset ("Home")));
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme.Audio"));
    EXPECT_EQ (manager->getPresetNames ("Acme.Audio"), juce::StringArray ("Warm.v2", "~home"));

    ASSERT_TRUE (manager->loadPreset ("Acme.Audio", "Warm.v2", loaded));
    EXPECT_EQ (loaded.pluginPath, "/plugins/Over.vst3");
    EXPECT_EQ (loaded.name, "Warm (7%)");
    EXPECT_EQ (loaded.category, "Acme");
    ASSERT_TRUE (manager->loadPreset ("Acme.Audio", "~home", loaded));
    EXPECT_EQ (loaded.pluginPath, "/plugins/Home.vst3");

    // No temporary file is left beside it.
    EXPECT_EQ (presetsDir().getChildFile ("Acme.Audio").findChildFiles (juce::File::findFiles, false, ".vx*").size(), 0);
}

TEST_F (ListedEntryOverwrite, NamesThatAddressAnythingElseWriteNothing)
{
    writeFile (presetsDir().getChildFile ("Acme/Pad.xml"), presetText ("Pad"));
    manager = makeManager();
    const auto before = snapshotTree (root);

    struct Case { juce::String category, name; };
    const Case cases[] = {
        { "", "Pad" }, { ".", "Pad" }, { "..", "Pad" }, { "/", "Pad" }, { "Acme/..", "Pad" },
        { "Acme", "" }, { "Acme", "." }, { "Acme", ".." }, { "Acme", "/" }, { "Acme", "../Pad" },
        { "Acme", "../../../../escape" }, { "..", "../escape" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (manager->savePresetOver (c.category, c.name, preset ("Bad"))) << c.category << " / " << c.name;

    // A preset without its own name or developer is refused as savePreset refuses it.
    auto unnamed = preset ("Bad");
    unnamed.name.clear();
    EXPECT_FALSE (manager->savePresetOver ("Acme", "Pad", unnamed));

    EXPECT_EQ (snapshotTree (root), before);
}
} // namespace
} // namespace vellmox::test
