// "RND" never picks this module's own plug-in, whichever copy of its bundle the library holds:
// the library is scanned for real, with the real scanner program, and the button is pressed.
#include "tests/editor/host/EditorInHost.h"

#include "library/PluginScan.h"

namespace vellmox::test
{
namespace
{
// A copy of a bundle's module under another bundle name.
juce::File copyBundle (const juce::File& bundle, const juce::File& folder, const juce::String& name)
{
    const auto module = bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
    const auto target = folder.getChildFile (name + ".vst3");
    const auto copied = target.getChildFile ("Contents/x86_64-linux/" + name + ".so");
    EXPECT_TRUE (copied.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (module.copyFileTo (copied)) << module.getFullPathName();
    return target;
}

// Scans the built product's folder and another into the editor's library with the real scanner,
// as the browser does.
void scanInto (MainComponent& main, const juce::File& plugins)
{
    auto& db = main.scanDatabase;
    db.moduleFile = productBundle().getChildFile ("Contents/x86_64-linux/Vellmox FX.so");
    db.searchPathOverride = juce::FileSearchPath (productBundle().getParentDirectory().getFullPathName()
                                                  + ";" + plugins.getFullPathName());
    db.grantDriveAccess();

    auto state = std::make_shared<PluginScanState>();
    ScanThread thread (db, state);
    ASSERT_TRUE (thread.startThread (juce::Thread::Priority::low));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state->done.load(); }, 120000));
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
}

class RandomPick : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isValid()) << host.error(); }
    void TearDown() override { dismissAlerts(); }

    // Presses "RND" and waits for its roll to end, when the pick is made.
    void pressRandom (EditorInHost& open)
    {
        auto& button = open.main().randomEffectButton;
        ASSERT_TRUE (open.press (button));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! button.rolling; }));
    }

    HostWindow host { 10, 10, 1200, 800 };
};

TEST_F (RandomPick, NeverLoadsThisModuleFromAnyCopyOfItsBundle)
{
    // The built bundle and a copy of it under another name.
    const auto plugins = makeTempFolder ("plugins");
    copyBundle (productBundle(), plugins, "Vellmox FX Copy");

    VellmoxProcessor processor;
    EditorInHost open (processor, host);
    ASSERT_TRUE (open.opened);
    auto& main = open.main();

    scanInto (main, plugins);
    juce::StringArray files;

    for (const auto& type : main.scanDatabase.knownList.getTypes())
        if (type.name == "Vellmox FX" && ! main.scanDatabase.isDisabled (type))
            files.addIfNotAlreadyThere (type.fileOrIdentifier);

    ASSERT_EQ (files.size(), 2) << "both copies are known and enabled: " << files.joinIntoString (", ");

    pressRandom (open);
    EXPECT_EQ (main.statusLabel.getText(), "No FX plugins found in library");
    EXPECT_EQ (processor.pluginSlot.instance, nullptr);

    // With another effect beside them, every pick is that effect.
    copyBundle (fixtureBundle ("VxNoEditor"), plugins, "VxNoEditor");
    scanInto (main, plugins);

    for (int press = 0; press < 6; ++press)
    {
        SCOPED_TRACE (press);
        const auto generation = processor.pluginSlot.instanceGeneration;
        pressRandom (open);
        EXPECT_NE (processor.pluginSlot.instanceGeneration, generation) << "a plug-in was loaded";
        EXPECT_EQ (main.statusLabel.getText(), "Loaded: VxNoEditor");
        ASSERT_NE (processor.pluginSlot.instance, nullptr);
        EXPECT_EQ (processor.pluginSlot.instance->getName(), "VxNoEditor");
    }
}
} // namespace
} // namespace vellmox::test
