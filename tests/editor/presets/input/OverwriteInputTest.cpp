// Overwrite after the current preset was deleted, by real presses and keys: it writes nothing,
// neither when pressed nor when its question is answered, and the editor forgets the preset.
#include "editor/presets/PresetBrowser.h"
#include "tests/editor/presets/input/InputSupport.h"

namespace vellmox::test
{
namespace
{
class OverwriteInput : public EditorWithFixtureEffect
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hands.isReady());
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tarnwhistle").deleteRecursively();
        openEditor();
    }

    // Saves the current setup as a new preset through the save dialog.
    void saveThroughTheDialog (const juce::String& name)
    {
        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (hands.type (*dialog, name));
        ASSERT_TRUE (hands.clickCentre (*findButton (*dialog, "Save")));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main().statusLabel.getText().startsWith ("Saved: " + name); }));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return main().saveCallOut == nullptr; }));
        ASSERT_TRUE (main().overwriteButton.isEnabled());
    }

    juce::File presetFile (const juce::String& name)
    {
        return main().presetManager.getPresetFile (main().presetCategory, name);
    }

    // Every preset file of that name anywhere in the preset folder.
    int filesNamed (const juce::String& name)
    {
        return main().presetManager.getPresetsDirectory().findChildFiles (juce::File::findFiles, true, name + ".xml").size();
    }

};

TEST_F (OverwriteInput, APresetDeletedInTheBrowserIsNotWrittenAgain)
{
    saveThroughTheDialog ("Third One");
    const auto developer = main().presetCategory;
    const auto file = presetFile ("Third One");
    ASSERT_TRUE (file.existsAsFile());

    // Deleted in the preset browser: its developer, the preset, "Delete" and Return.
    ASSERT_TRUE (hands.clickCentre (main().presetsButton));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return main().presetCallOut != nullptr && main().presetCallOut->isShowing(); }));
    auto* browser = findChild<PresetBrowser> (*main().presetCallOut, {});
    ASSERT_NE (browser, nullptr);
    auto& developers = *findChild<juce::ListBox> (*browser, "categories");
    auto& presets = *findChild<juce::ListBox> (*browser, "presets");
    const auto row = dynamic_cast<PresetBrowser::ListModel&> (*developers.getModel()).items.indexOf (developer);
    ASSERT_GT (row, 0);
    ASSERT_TRUE (hands.click (developers, developers.getRowPosition (row, true).getCentre().withX (20)));
    ASSERT_EQ (dynamic_cast<PresetBrowser::ListModel&> (*presets.getModel()).items, juce::StringArray ({ "Third One" }));
    ASSERT_TRUE (hands.click (presets, presets.getRowPosition (0, true).getCentre().withX (20)));
    ASSERT_TRUE (hands.clickCentre (*findButton (*browser, "Delete")));
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() != nullptr; }));
    ASSERT_EQ (topAlert()->getName(), "Delete Preset");
    ASSERT_TRUE (hands.tap (*topAlert(), XK_Return));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! file.exists(); }));

    // Overwrite now asks nothing and writes nothing; it is off until a preset is current again.
    ASSERT_TRUE (hands.clickCentre (main().overwriteButton));
    runMessageLoopFor (200);
    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (filesNamed ("Third One"), 0);
    EXPECT_FALSE (main().overwriteButton.isEnabled());
}

TEST_F (OverwriteInput, APresetDeletedWhileItsQuestionIsOpenIsNotWrittenAgain)
{
    saveThroughTheDialog ("Third One");
    const auto file = presetFile ("Third One");
    ASSERT_TRUE (file.existsAsFile());

    ASSERT_TRUE (hands.clickCentre (main().overwriteButton));
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() != nullptr; }));
    ASSERT_EQ (topAlert()->getName(), "Overwrite Preset");

    // Deleted meanwhile, as another editor's preset browser would delete it.
    ASSERT_TRUE (main().presetManager.deletePreset (main().presetCategory, "Third One"));
    ASSERT_FALSE (file.exists());

    ASSERT_TRUE (hands.tap (*topAlert(), XK_Return));
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }));
    runMessageLoopFor (100);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (filesNamed ("Third One"), 0);
    EXPECT_FALSE (main().overwriteButton.isEnabled());
}
} // namespace
} // namespace vellmox::test
