// Saving a new preset from the open editor by real presses and keys: the save dialog's call-out
// box, its developer list and typed developer texts, and where the file lands.
#include "tests/editor/presets/input/InputSupport.h"

namespace vellmox::test
{
namespace
{
class SaveDialogInput : public EditorWithFixtureEffect
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hands.isReady());
        const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        appData.getChildFile ("Tarnwhistle").deleteRecursively();

        // Developer folders of an older version, which the editor's first start moves over as
        // they are: names that cleaning a typed name could never give.
        const auto old = appData.getChildFile ("Tarnwhistle/Vellmox/Presets");
        for (auto folder : { "Acme.Audio", ".Hidden Dev", "~", "Old\\Dev" })
            ASSERT_TRUE (juce::File (old.getFullPathName() + "/" + folder + "/Old.xml").create().wasOk());

        openEditor();

        // A folder that cleaning made of "_ Init": it begins with a space.
        PresetManager::Preset p;
        p.category = "_ Init";
        p.name = "Old";
        ASSERT_TRUE (main().presetManager.savePreset (p));
    }

    juce::File presetsDir() { return main().presetManager.getPresetsDirectory(); }

    static juce::ComboBox& developerBox (SavePresetDialog& d) { return *findChild<juce::ComboBox> (d, {}); }

    // Opens the developer list with a click on its arrow and picks the item with the keys.
    bool chooseFromList (SavePresetDialog& d, const juce::String& developer)
    {
        auto& combo = developerBox (d);
        int index = -1;
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == developer)
                index = i;

        if (index < 0 || ! hands.click (combo, { combo.getWidth() - 8, combo.getHeight() / 2 })
            || ! runMessageLoopUntil ([] { return isMenuOpen(); }))
            return false;

        for (int i = 0; i <= index; ++i)
            if (! hands.tap (d, XK_Down))
                return false;

        return hands.tap (d, XK_Return) && runMessageLoopUntil ([&] { return combo.getText() == developer; });
    }

    static bool isMenuOpen()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu" && desktop.getComponent (i)->isShowing())
                return true;
        return false;
    }

    // Types into the developer box's text and commits it with Return.
    bool typeDeveloper (SavePresetDialog& d, const juce::String& developer)
    {
        auto& combo = developerBox (d);
        auto* label = findChild<juce::Label> (combo, {});

        if (label == nullptr || ! hands.clickCentre (*label)
            || ! runMessageLoopUntil ([label] { return label->getCurrentTextEditor() != nullptr; }))
            return false;

        return hands.type (d, developer) && hands.tap (d, XK_Return)
               && runMessageLoopUntil ([&] { return combo.getText() == developer; });
    }

};

// A developer text that names a listed folder exactly saves into that folder; every other text
// is cleaned into a folder name, and nothing lands outside the preset folder.
TEST_F (SaveDialogInput, ListedFoldersAreSavedIntoAsTheyStandAndTypedTextsAreCleaned)
{
    ASSERT_EQ (main().presetManager.getCategories(),
               juce::StringArray ({ " Init", ".Hidden Dev", "Acme.Audio", "Old\\Dev", "~" }));

    struct Case { bool typed; const char* developer; const char* folder; };
    const Case cases[] = {
        { false, "Acme.Audio", "Acme.Audio" },
        { false, ".Hidden Dev", ".Hidden Dev" },
        { false, " Init", " Init" },
        { false, "Old\\Dev", "Old\\Dev" },
        { false, "~", "~" },
        { true, "Acme.Audio", "Acme.Audio" },
        { true, "acme.audio", "acme_audio" },
        { true, "..", "untitled" },
        { true, ".", "untitled" },
        { true, "a/b", "a_b" },
        { true, "../Acme.Audio", "Acme_Audio" },
        { true, "Acme & Co", "Acme _ Co" },
    };

    int number = 0;

    for (const auto& c : cases)
    {
        const auto name = "Take " + juce::String (++number);
        SCOPED_TRACE ((c.typed ? "typed \"" : "chosen \"") + juce::String (c.developer) + "\"");

        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (hands.type (*dialog, name)); // replaces the proposed name
        ASSERT_TRUE (c.typed ? typeDeveloper (*dialog, c.developer) : chooseFromList (*dialog, c.developer));
        ASSERT_TRUE (hands.clickCentre (*findButton (*dialog, "Save")));

        const auto status = "Saved: " + name + "  [" + c.developer + "]";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return main().statusLabel.getText() == status; }))
            << main().statusLabel.getText();
        const auto file = juce::File (presetsDir().getFullPathName() + "/" + c.folder + "/" + name + ".xml");
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return main().saveCallOut == nullptr; }));
    }

    // Every file landed in a folder directly inside the preset folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (home.findChildFiles (juce::File::findFiles, true, "Take *.xml").size(), number);
    for (auto& file : home.findChildFiles (juce::File::findFiles, true, "Take *.xml"))
        EXPECT_EQ (file.getParentDirectory().getParentDirectory(), presetsDir()) << file.getFullPathName();
}
} // namespace
} // namespace vellmox::test
