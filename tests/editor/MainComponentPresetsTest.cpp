// The editor's preset actions with real fixture plug-ins hosted in an open editor: saving,
// applying, overwriting, the random picks and the preset browser's call-out box.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "editor/presets/PresetBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/presets/PresetUiSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vellmox::test
{
namespace
{
// The parameter values the hosted plug-in's state carries (its state also holds counters of
// its own, which differ from instance to instance).
int countCallOutBoxes()
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++count;
    return count;
}

class PresetActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from an empty preset folder in the test's HOME.
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tarnwhistle").deleteRecursively();
        processor = std::make_unique<VellmoxProcessor>();
        processor->prepareToPlay (44100.0, 512);
        openEditor();
        effect = describeFixture ("VxTestEffect");
        main().scanDatabase.knownList.addType (effect);
        main().scanDatabase.knownList.addType (describeFixture ("VxNoEditor"));
    }

    void TearDown() override
    {
        closeAllModals();
        editor.reset();
        runMessageLoopFor (30);
        processor.reset();
    }

    void openEditor()
    {
        editor = std::make_unique<VellmoxEditor> (*processor);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopFor (50);
    }

    MainComponent& main() { return *editor->mainComponent; }
    juce::String status() { return main().statusLabel.getText(); }
    juce::AudioPluginInstance& hosted() { return *processor->pluginSlot.instance; }

    juce::String alertTitle()
    {
        auto* alert = topAlert();
        return alert != nullptr ? alert->getName() : juce::String();
    }

    PresetManager::Preset loadFile (const juce::String& category, const juce::String& name)
    {
        PresetManager::Preset p;
        EXPECT_TRUE (main().presetManager.loadPreset (category, name, p)) << name;
        return p;
    }

    // The fixture effect hosted with a recognisable setup, saved as Acme / Warm (7%).
    void saveRecognisableSetup()
    {
        main().loadPlugin (effect);
        ASSERT_TRUE (processor->pluginSlot.instance != nullptr);
        hosted().getParameters()[2]->setValueNotifyingHost (0.125f);
        main().intensityDragger.setValue (7.0, true);
        main().lockList.setLockedIndices ({ 1, 3 });
        main().savePresetAs ("Acme", "Warm (7%)");
        runMessageLoopFor (20);
    }

    // In the open browser: the developer of the row, then a double click on its first preset.
    void chooseFirstPresetOfDeveloper (int developerRow)
    {
        ASSERT_NE (main().presetCallOut, nullptr);
        auto* browser = findChild<PresetBrowser> (*main().presetCallOut, {});
        ASSERT_NE (browser, nullptr);
        clickRow (*findChild<juce::ListBox> (*browser, "categories"), developerRow);
        doubleClickRow (*findChild<juce::ListBox> (*browser, "presets"), 0);
        runMessageLoopFor (50);
    }

    std::unique_ptr<VellmoxProcessor> processor;
    std::unique_ptr<VellmoxEditor> editor;
    juce::PluginDescription effect;
};

TEST_F (PresetActions, SaveSwitchAndApplyBringsTheSetupBack)
{
    saveRecognisableSetup();
    EXPECT_EQ (status(), "Saved: Warm (7%)  [Acme]");
    EXPECT_TRUE (main().overwriteButton.isEnabled());
    const auto savedValues = valuesOf (hosted());

    auto p = loadFile ("Acme", "Warm (7%)");
    EXPECT_EQ (p.pluginPath, effect.fileOrIdentifier);
    EXPECT_EQ (p.lockedParams, (std::vector<int> { 1, 3 }));
    EXPECT_FLOAT_EQ (p.intensity, 0.07f);
    EXPECT_EQ (p.pluginClass, effect.name);

    main().loadPlugin (describeFixture ("VxNoEditor"));
    main().intensityDragger.setValue (50.0, true);
    EXPECT_FALSE (main().overwriteButton.isEnabled());

    p.customColor = 0x40123456; // an old file's colour with transparency
    main().applyPreset (p);
    EXPECT_EQ (status(), "Preset: Warm (7%)  [VxTestEffect]");
    EXPECT_EQ (valuesOf (hosted()), savedValues);
    EXPECT_FLOAT_EQ (hosted().getParameters()[2]->getValue(), 0.125f);
    EXPECT_EQ (main().lockList.getLockedIndices(), (std::set<int> { 1, 3 }));
    EXPECT_DOUBLE_EQ (main().intensityDragger.value, (double) 0.07f * 100.0);
    EXPECT_FLOAT_EQ (processor->mutationEngine.intensity, 0.07f);
    EXPECT_EQ (main().customColour.getARGB(), 0xFF123456u);
    EXPECT_TRUE (main().overwriteButton.isEnabled());
    EXPECT_TRUE (main().dieButton.isEnabled());

    // The host saves after the editor has closed: the preset's locks and colour are stored.
    editor.reset();
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    std::set<int> locks;
    for (auto* l : xml->getChildByName ("MUTATION")->getChildWithTagNameIterator ("L"))
        locks.insert (l->getIntAttribute ("i"));
    EXPECT_EQ (locks, (std::set<int> { 1, 3 }));
    EXPECT_EQ ((juce::uint32) xml->getChildByName ("UI")->getIntAttribute ("colour"), 0xFF123456u);
    openEditor();
}

TEST_F (PresetActions, PluginsThatCannotBeFoundOrLoaded)
{
    saveRecognisableSetup();
    auto p = loadFile ("Acme", "Warm (7%)");

    // Unknown plug-in: an alert, and nothing else changes.
    auto unknown = p;
    unknown.pluginPath = "/nowhere/Unknown.vst3";
    unknown.pluginClass.clear();
    main().applyPreset (unknown);
    EXPECT_EQ (alertTitle(), "Preset Load Failed");
    closeAllModals();
    EXPECT_EQ (status(), "Saved: Warm (7%)  [Acme]");
    EXPECT_NE (processor->pluginSlot.instance, nullptr);

    // Moved and scanned again: found by its name.
    auto moved = p;
    moved.pluginPath = "C:\\Old Plugins\\" + effect.name + ".vst3";
    moved.pluginClass.clear();
    main().applyPreset (moved);
    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_TRUE (status().startsWith ("Preset: Warm (7%)"));

    // Known but failing to load: the old plug-in is gone, and so is its name in the status.
    auto gone = effect;
    gone.name = "Gone";
    gone.fileOrIdentifier = makeTempFolder ("gone").getChildFile ("Gone.vst3").getFullPathName();
    main().scanDatabase.knownList.addType (gone);
    auto broken = p;
    broken.pluginPath = gone.fileOrIdentifier;
    broken.pluginClass.clear();
    main().applyPreset (broken);
    EXPECT_EQ (alertTitle(), "Plugin Load Failed");
    EXPECT_TRUE (status().startsWith ("Error: ")) << status();
    EXPECT_EQ (processor->pluginSlot.instance, nullptr);
}

TEST_F (PresetActions, OverwriteAndSaveAsNewOverAnExistingName)
{
    saveRecognisableSetup();
    hosted().getParameters()[2]->setValueNotifyingHost (0.875f);
    const auto file = main().presetManager.getPresetFile ("Acme", "Warm (7%)");
    const auto before = file.loadFileAsString();

    main().overwritePreset();
    EXPECT_EQ (alertTitle(), "Overwrite Preset");
    answerAlert ("Cancel");
    EXPECT_EQ (file.loadFileAsString(), before);

    main().overwritePreset();
    answerAlert ("Overwrite");
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (status(), "Saved: Warm (7%)  [Acme]");

    // Save as new under a name that exists asks first.
    const auto overwritten = file.loadFileAsString();
    hosted().getParameters()[2]->setValueNotifyingHost (0.5f);
    main().savePresetAs ("Acme", "Warm (7%)");
    EXPECT_EQ (alertTitle(), "Overwrite Preset");
    answerAlert ("Cancel");
    EXPECT_EQ (file.loadFileAsString(), overwritten);
}

// A factory or migrated preset whose folder and file name differ from its cleaned developer
// and name is overwritten in place, never duplicated under the cleaned names.
TEST_F (PresetActions, OverwriteWritesTheFileThePresetWasLoadedFrom)
{
    saveRecognisableSetup();
    const auto presets = main().presetManager.getPresetsDirectory();
    const auto saved = main().presetManager.getPresetFile ("Acme", "Warm (7%)");
    const auto folder = presets.getChildFile ("Acme.Audio");
    const auto listed = folder.getChildFile ("Warm.v2.xml");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (saved.moveFileTo (listed));
    saved.getParentDirectory().deleteRecursively();
    auto xml = juce::parseXML (listed);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("category", "Acme.Audio");
    ASSERT_TRUE (xml->writeTo (listed));
    main().loadPlugin (describeFixture ("VxNoEditor"));

    // Loaded through the browser, as a musician does.
    main().openPresetBrowser();
    runMessageLoopFor (50);
    chooseFirstPresetOfDeveloper (1);
    ASSERT_EQ (status(), "Preset: Warm (7%)  [VxTestEffect]");

    hosted().getParameters()[2]->setValueNotifyingHost (0.875f);
    main().overwritePreset();
    answerAlert ("Overwrite");
    EXPECT_EQ (status(), "Saved: Warm (7%)  [Acme.Audio]");

    // The preset files in the developer folders (favorites.xml sits beside them).
    auto presetFileCount = [&presets] { return presets.findChildFiles (juce::File::findFiles, true, "*.xml").size()
                                               - (int) presets.getChildFile ("favorites.xml").existsAsFile(); };
    EXPECT_EQ (presetFileCount(), 1) << "no duplicate under the cleaned names";
    EXPECT_FALSE (main().presetManager.getPresetFile ("Acme.Audio", "Warm (7%)").exists());
    auto p = loadFile ("Acme.Audio", "Warm.v2");
    EXPECT_EQ (p.name, "Warm (7%)");
    EXPECT_EQ (p.category, "Acme.Audio");
    main().applyPreset (p);
    EXPECT_FLOAT_EQ (hosted().getParameters()[2]->getValue(), 0.875f);

    // Saved as new into the listed folder, the preset is then overwritten there, in the file of
    // its cleaned name.
    main().savePresetAs ("Acme.Audio", "Warm: new");
    EXPECT_EQ (status(), "Saved: Warm: new  [Acme.Audio]");
    hosted().getParameters()[2]->setValueNotifyingHost (0.25f);
    main().overwritePreset();
    answerAlert ("Overwrite");
    EXPECT_EQ (presetFileCount(), 2);
    EXPECT_EQ (main().presetManager.getCategories(), juce::StringArray ("Acme.Audio"));
    main().applyPreset (loadFile ("Acme.Audio", "Warm_ new"));
    EXPECT_FLOAT_EQ (hosted().getParameters()[2]->getValue(), 0.25f);
}

struct ScopedThrowAt : vellmox::test::ScopedEnvironment
{
    explicit ScopedThrowAt (const char* stage) : ScopedEnvironment ("VXFIXTURE_THROW_AT", stage) {}
};

// A plug-in that throws while giving or taking its state: the process goes on, audio runs
// again, nothing is saved without the plug-in's sound, and a refused state is reported.
TEST_F (PresetActions, APluginThatThrowsOverItsStateIsContained)
{
    const auto thrower = describeFixture ("VxThrower");
    main().scanDatabase.knownList.addType (thrower);
    main().loadPlugin (thrower);
    ASSERT_NE (processor->pluginSlot.instance, nullptr);
    main().savePresetAs ("Acme", "Good");
    ASSERT_EQ (status(), "Saved: Good  [Acme]");
    const auto good = main().presetManager.getPresetFile ("Acme", "Good");
    const auto goodText = good.loadFileAsString();
    auto audioRuns = [this] { return processor->pluginSlot.activeInstance.load() == processor->pluginSlot.instance.get(); };

    {
        const ScopedThrowAt throwing ("getState");
        main().savePresetAs ("Acme", "Lost");
        EXPECT_EQ (alertTitle(), "Save Failed");
        closeAllModals();
        EXPECT_FALSE (main().presetManager.getPresetFile ("Acme", "Lost").exists());

        main().overwritePreset();
        answerAlert ("Overwrite");
        EXPECT_EQ (alertTitle(), "Save Failed");
        closeAllModals();
        EXPECT_EQ (good.loadFileAsString(), goodText);
        EXPECT_EQ (status(), "Saved: Good  [Acme]");
        EXPECT_TRUE (audioRuns());
    }

    {
        const ScopedThrowAt throwing ("setState");
        main().applyPreset (loadFile ("Acme", "Good"));
        EXPECT_EQ (alertTitle(), "Preset Load Failed");
        closeAllModals();
        EXPECT_EQ (status(), "Error: VxThrower failed while taking the preset's state");
        ASSERT_NE (processor->pluginSlot.instance, nullptr);
        EXPECT_TRUE (audioRuns());
        // The setup is not the preset's any more: Overwrite cannot replace it.
        EXPECT_FALSE (main().overwriteButton.isEnabled());
        main().overwritePreset();
        EXPECT_EQ (topAlert(), nullptr);
    }

    // Once the plug-in behaves, the same preset applies as usual.
    main().applyPreset (loadFile ("Acme", "Good"));
    EXPECT_EQ (status(), "Preset: Good  [VxThrower]");
    EXPECT_TRUE (audioRuns());
}

TEST_F (PresetActions, RandomPicksOverEmptyAndFilledLibraries)
{
    main().loadRandomFavourite();
    EXPECT_EQ (status(), "No favorites saved yet");
    main().loadRandomPreset();
    EXPECT_EQ (status(), "No presets saved yet");

    saveRecognisableSetup();
    main().presetManager.setFavorite ("Acme", "Warm (7%)", true);
    main().loadPlugin (describeFixture ("VxNoEditor"));

    main().loadRandomFavourite();
    EXPECT_EQ (status(), "Preset: Warm (7%)  [VxTestEffect]");
    main().loadPlugin (describeFixture ("VxNoEditor"));
    main().loadRandomPreset();
    EXPECT_EQ (status(), "Preset: Warm (7%)  [VxTestEffect]");

    // Favourites whose files were all deleted.
    main().presetManager.deletePreset ("Acme", "Warm (7%)");
    main().loadRandomFavourite();
    EXPECT_EQ (status(), "No favorites saved yet");
}

TEST_F (PresetActions, BrowserOpensOnceAndTheEditorClosesCleanlyOverItsQuestions)
{
    saveRecognisableSetup();
    main().openPresetBrowser();
    runMessageLoopFor (50);
    main().openPresetBrowser();
    runMessageLoopFor (50);
    EXPECT_EQ (countCallOutBoxes(), 1);
    EXPECT_NE (main().outsideClickHook, nullptr);
    ASSERT_NE (main().presetCallOut, nullptr);

    // Choosing a preset closes the browser and applies it.
    chooseFirstPresetOfDeveloper (1);
    EXPECT_EQ (countCallOutBoxes(), 0);
    EXPECT_EQ (main().outsideClickHook, nullptr);
    EXPECT_EQ (status(), "Preset: Warm (7%)  [VxTestEffect]");

    // The host closes the editor with the browser's question and the save dialog open.
    main().openPresetBrowser();
    runMessageLoopFor (50);
    auto* browser = findChild<PresetBrowser> (*main().presetCallOut, {});
    clickRow (*findChild<juce::ListBox> (*browser, "categories"), 1);
    clickRow (*findChild<juce::ListBox> (*browser, "presets"), 0, juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (topAlert(), nullptr);
    main().saveNewPreset();
    runMessageLoopFor (50);

    editor.reset();
    runMessageLoopFor (50);
    EXPECT_EQ (countCallOutBoxes(), 0);
    answerAlert ("Delete");
    // The editor's manager is gone: nothing was deleted.
    EXPECT_TRUE (PresetManager().getPresetFile ("Acme", "Warm (7%)").existsAsFile());
    openEditor();
}
} // namespace
} // namespace vellmox::test
