// The plug-in class recorded in preset files, and what the preset windows look like.
#include "editor/MonoLookAndFeel.h"
#include "editor/presets/PresetBrowser.h"
#include "editor/presets/SavePresetDialog.h"
#include "tests/editor/presets/PresetUiSupport.h"

namespace vellmox::test
{
namespace
{
using PresetClassTest = PresetFolders;

TEST_F (PresetClassTest, ClassOfAModuleWithSeveralIsOptionalInTheFile)
{
    auto manager = makeManager();
    PresetManager::Preset p;
    p.category = "Acme";
    p.name = "Two";
    p.pluginPath = "/plugins/Multi.vst3";
    p.pluginClass = "Multi Delay";
    p.pluginClassUid = -123456789;
    ASSERT_TRUE (manager->savePreset (p));

    const auto xml = juce::parseXML (manager->getPresetFile ("Acme", "Two"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("pluginClass"), "Multi Delay");
    EXPECT_EQ (xml->getIntAttribute ("pluginClassUid"), -123456789);

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Acme", "Two", loaded));
    EXPECT_EQ (loaded.pluginClass, "Multi Delay");
    EXPECT_EQ (loaded.pluginClassUid, -123456789);

    // A file of an older version, without the class.
    p.name = "One";
    p.pluginClass.clear();
    ASSERT_TRUE (manager->savePreset (p));
    EXPECT_FALSE (juce::parseXML (manager->getPresetFile ("Acme", "One"))->hasAttribute ("pluginClass"));
    ASSERT_TRUE (manager->loadPreset ("Acme", "One", loaded));
    EXPECT_TRUE (loaded.pluginClass.isEmpty());
    EXPECT_EQ (loaded.pluginClassUid, 0);
}

// Snapshots of the browser and the dialog under the product's look-and-feel, written as PNG
// files to VELLMOX_SNAPSHOT_DIR when it is set, for a person to look at.
TEST_F (PresetClassTest, SnapshotsOfTheBrowserAndTheDialog)
{
    MonoLookAndFeel::installAsDefault();
    MonoLookAndFeel::getInstance().applyTheme();
    auto manager = makeManager();

    for (auto developer : { "Acme", "Bravo Audio", "Charlie" })
        for (auto name : { "Init", "Warm Pad (7%)", "A preset name far too long for the list to show it whole" })
        {
            PresetManager::Preset p;
            p.category = developer;
            p.name = name;
            ASSERT_TRUE (manager->savePreset (p));
        }
    manager->setFavorite ("Acme", "Init", true);

    PresetBrowser browser (*manager);
    browser.setSize (500, 400);
    auto& developers = *findChild<juce::ListBox> (browser, "categories");
    clickRow (developers, 1);
    clickRow (*findChild<juce::ListBox> (browser, "presets"), 1);

    // The dialog as it shows: inside its call-out box.
    juce::Component::SafePointer<juce::CallOutBox> box (&juce::CallOutBox::launchAsynchronously (
        std::make_unique<SavePresetDialog> (*manager, "Acme", "Warm Pad (12%)"), { 300, 300, 20, 20 }, nullptr));
    runMessageLoopFor (100);
    ASSERT_NE (box, nullptr);

    const auto browserImage = browser.createComponentSnapshot (browser.getLocalBounds());
    const auto dialogImage = box->createComponentSnapshot (box->getLocalBounds());
    EXPECT_EQ (browserImage.getWidth(), 500);
    EXPECT_GE (dialogImage.getWidth(), 330);
    box->dismiss();
    runMessageLoopFor (30);
    // The theme's background fills the browser's margin.
    EXPECT_EQ (browserImage.getPixelAt (2, 200), MonoLookAndFeel::getInstance().getThemeBackgroundColour());

    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        for (auto [name, image] : { std::pair { "preset-browser.png", browserImage }, std::pair { "save-dialog.png", dialogImage } })
        {
            juce::FileOutputStream out (juce::File (folder).getChildFile (name));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    MonoLookAndFeel::removeAsDefault();
}
} // namespace
} // namespace vellmox::test
