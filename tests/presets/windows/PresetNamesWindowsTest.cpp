// Preset and developer names on Windows: never a device, a stream or a name Windows would trim.
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test a manager on its own appdata and module folders below a temporary root, and
// removes the root afterwards.
class WindowsPresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only names an unused path; creating the child folders below creates the
        // root as well.
        root = juce::File::createTempFile ("vxpresets");
        ASSERT_TRUE (root.getChildFile ("appdata").createDirectory());
        ASSERT_TRUE (root.getChildFile ("module").createDirectory());
        manager = std::make_unique<PresetManager> (root.getChildFile ("appdata"), root.getChildFile ("module"));
    }

    void TearDown() override
    {
        // The manager goes first, so nothing of it is still in use when its folders are deleted.
        manager.reset();
        root.deleteRecursively();
    }

    PresetManager::Preset presetNamed (const juce::String& category, const juce::String& name) const
    {
        PresetManager::Preset preset;
        preset.category = category;
        preset.name = name;
        preset.pluginPath = "C:\\Program Files\\Common Files\\VST3\\A.vst3";
        return preset;
    }

    juce::File root;
    std::unique_ptr<PresetManager> manager;
};
} // namespace

TEST (PresetNamesWindows, DeviceNamesGainAnUnderscoreAndOthersStayAsOnLinux)
{
    // Device names gain an underscore even with an extension or surrounding spaces, COM10 and
    // Console are not devices, a trailing dot or colon becomes an underscore, trailing spaces are
    // dropped, path parts are stripped, and empty text becomes untitled.
    const std::pair<const char*, const char*> cases[] = {
        { "CON", "CON_" }, { "nul", "nul_" }, { "Com7", "Com7_" }, { "LPT1", "LPT1_" }, { "  AUX  ", "AUX_" },
        { "con.xml", "con_xml" }, { "COM10", "COM10" }, { "Console", "Console" }, { "a:b", "a_b" }, { "name.", "name_" },
        { "trailing ", "trailing" }, { "Bass (2)", "Bass (2)" }, { "..\\..\\x", "x" }, { "", "untitled" },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (PresetManager::sanitizeName (text), expected) << text;
}

TEST_F (WindowsPresetFolder, SavedNamesStayInsideThePresetFolderAsOrdinaryFiles)
{
    const auto folder = manager->getPresetsDirectory();

    for (auto* name : { "CON", "nul", "COM1", "LPT9", "a:stream", "dot.", "..\\escape", "C:\\Windows\\x", "space " })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (manager->savePreset (presetNamed (name, name)));
        const auto file = manager->getPresetFile (name, name);
        EXPECT_TRUE (file.isAChildOf (folder));
        // The saved file sits exactly one category folder below the presets folder, so no name
        // climbed out or went deeper.
        EXPECT_EQ (file.getParentDirectory().getParentDirectory(), folder);
        EXPECT_TRUE (file.existsAsFile());
    }

    // What was saved lists and loads back under the names on disk.
    for (auto& category : manager->getCategories())
        for (auto& name : manager->getPresetNames (category))
        {
            PresetManager::Preset loaded;
            EXPECT_TRUE (manager->loadPreset (category, name, loaded)) << category << "/" << name;
        }

    // Case-sensitive check that the CON category was saved under the cleaned name CON_.
    EXPECT_TRUE (manager->getCategories().contains ("CON_", false));
}

TEST_F (WindowsPresetFolder, ListedNamesThatWindowsWouldMisreadNameNothing)
{
    ASSERT_TRUE (manager->savePreset (presetNamed ("Dev", "Lead")));

    // Each name either is a device, carries a stream or a trailing dot or space, or contains a
    // path part, so it must match no preset or category on disk.
    for (auto* name : { "CON", "NUL", "Lead:stream", "Lead.", "Lead ", "Dev/Lead", "..", "." })
    {
        SCOPED_TRACE (name);
        PresetManager::Preset loaded;
        // Load, delete and overwrite must each refuse the name, for both a category and a preset.
        EXPECT_FALSE (manager->loadPreset ("Dev", name, loaded));
        EXPECT_FALSE (manager->loadPreset (name, "Lead", loaded));
        EXPECT_FALSE (manager->deletePreset ("Dev", name));
        EXPECT_FALSE (manager->deleteCategory (name));
        EXPECT_FALSE (manager->savePresetOver ("Dev", name, presetNamed ("Dev", "Lead")));
    }

    PresetManager::Preset loaded;
    // The real preset still loads, so none of the refused calls removed or replaced it.
    EXPECT_TRUE (manager->loadPreset ("Dev", "Lead", loaded));
}
