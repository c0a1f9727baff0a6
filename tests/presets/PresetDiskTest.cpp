// What the preset folder holds besides plain files: pipes where files are expected and
// leftovers of interrupted writes. (Modes and an old folder on another file system:
// platform/linux/PresetDiskLinuxTest.cpp.)
#include "tests/common/HangGuard.h"
#include "tests/presets/PresetPlatform.h"
#include "tests/presets/PresetTestSupport.h"

using namespace vellmox::test;

// Pipes where favourites, presets, factory presets and old files are expected are passed over:
// building the manager and loading never wait for a writer.
TEST_F (PresetFolders, PipesWhereFilesAreExpectedNeverBlock)
{
    const std::vector<juce::File> pipes {
        presetsDir().getChildFile ("favorites.xml"),
        presetsDir().getChildFile ("Dev/Piped.xml"),
        factoryDir().getChildFile ("Acme/Piped.xml"),
        oldPresetsDir().getChildFile ("Old.xml"),
    };

    const ScopedRemoval cleanup (root);

    for (auto& pipe : pipes)
        makePipe (pipe);

    writeFile (presetsDir().getChildFile ("Dev/Fine.xml"), presetText ("fine"));
    makeLink (presetsDir().getChildFile ("Dev/Piped.xml").getFullPathName(), presetsDir().getChildFile ("Dev/Linked.xml"));
    writeFile (factoryDir().getChildFile ("Acme/Warm.xml"), presetText ("warm"));
    writeFile (oldPresetsDir().getChildFile ("Kept.xml"), presetText ("kept"));

    HangGuard guard (pipes);
    auto manager = makeManager();

    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray ("Fine"));
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("Warm"));
    EXPECT_TRUE (manager->getFavoritePresets().empty());

    PresetManager::Preset p;
    p.name = "untouched";
    EXPECT_FALSE (manager->loadPreset ("Dev", "Piped", p));
    EXPECT_FALSE (manager->loadPreset ("Dev", "Linked", p));
    EXPECT_EQ (p.name, "untouched");
    EXPECT_TRUE (manager->loadPreset ("Dev", "Fine", p));

    EXPECT_TRUE (presetsDir().getChildFile ("Kept.xml").existsAsFile());
    EXPECT_FALSE (presetsDir().getChildFile ("Old.xml").exists());
    EXPECT_FALSE (presetsDir().getChildFile ("Acme/Piped.xml").exists());
    EXPECT_TRUE (presetsDir().getChildFile (".migrated_v1").existsAsFile());
    EXPECT_TRUE (presetsDir().getChildFile (".factory_installed_v6").existsAsFile());

    // The next star click writes a real file in the pipe's place.
    manager->setFavorite ("Dev", "Fine", true);
    EXPECT_FALSE (guard.finish());

    if (! pipesAndLinksCanBeReplaced())
        GTEST_SKIP() << "no call of this platform replaces a pipe made on Wine's Unix side";

    EXPECT_FALSE (isPipe (presetsDir().getChildFile ("favorites.xml")));
    EXPECT_TRUE (makeManager()->isFavorite ("Dev", "Fine"));
}

// Our own temporary files left by an interrupted write go when their folder is next written,
// once they are an hour old; younger ones may belong to another instance's write.
TEST_F (PresetFolders, WritesRemoveOldLeftoversOfInterruptedWrites)
{
    auto manager = makeManager();
    const auto developer = presetsDir().getChildFile ("Dev");
    const juce::File oldOnes[] = { presetsDir().getChildFile (".vx0badf00d"), developer.getChildFile (".vx12345678") };
    const juce::File youngOnes[] = { presetsDir().getChildFile (".vx0000beef"), developer.getChildFile (".vxabcdef01") };

    for (auto& f : oldOnes)
    {
        writeFile (f, "left over");
        age (f, 2 * 3600);
    }

    for (auto& f : youngOnes)
    {
        writeFile (f, "being written");
        age (f, 600);
    }

    writeFile (developer.getChildFile ("notes.txt"), "mine");
    age (developer.getChildFile ("notes.txt"), 2 * 3600);

    manager->setFavorite ("Dev", "One", true);
    EXPECT_FALSE (oldOnes[0].exists());
    EXPECT_TRUE (oldOnes[1].exists()) << "another folder";

    PresetManager::Preset p;
    p.category = "Dev";
    p.name = "One";
    ASSERT_TRUE (manager->savePreset (p));
    EXPECT_FALSE (oldOnes[1].exists());

    for (auto& f : youngOnes)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();

    EXPECT_TRUE (developer.getChildFile ("notes.txt").existsAsFile());
}
