// What the editor shows after loads that fail, pressed as the user does: the undo and redo
// buttons follow the histories that went with the unloaded plug-in, and a plug-in whose editor
// cannot be opened is reported as an error, not as loaded.
#include "tests/editor/host/EditorInHost.h"

#include <cstdlib>

namespace vellmox::test
{
namespace
{
struct ScopedThrowAt
{
    explicit ScopedThrowAt (const char* stage) { ::setenv ("VXFIXTURE_THROW_AT", stage, 1); }
    ~ScopedThrowAt() { ::unsetenv ("VXFIXTURE_THROW_AT"); }
};

// The only preset of the library while it lives, naming the plug-in of a description.
struct OnlyPreset
{
    OnlyPreset (PresetManager& m, const juce::PluginDescription& plugin) : manager (m)
    {
        PresetManager::Preset p;
        p.category = "Load Outcome";
        p.name = "Only";
        p.pluginPath = plugin.fileOrIdentifier;
        saved = manager.getCategories().isEmpty() && manager.savePreset (p);
    }

    ~OnlyPreset() { manager.deleteCategory ("Load Outcome"); }

    PresetManager& manager;
    bool saved = false;
};

// The library knows only this plug-in.
void knowOnly (MainComponent& main, const juce::PluginDescription& plugin)
{
    main.scanDatabase.knownList.clear();
    main.scanDatabase.knownList.addType (plugin);
    main.scanDatabase.setDisabled (plugin, false);
}

bool statusStartsWith (MainComponent& main, const juce::String& start)
{
    return runMessageLoopUntil ([&] { return main.statusLabel.getText().startsWith (start); });
}

class LoadOutcome : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isValid()) << host.error(); }
    void TearDown() override { dismissAlerts(); }

    HostWindow host { 10, 10, 1200, 800 };
};

TEST_F (LoadOutcome, AFailedLoadLeavesTheUndoAndRedoButtonsEmpty)
{
    const auto gone = missingPlugin();

    struct Case { const char* load; bool byPreset; };
    const Case cases[] { { "a random effect", false }, { "a preset's plug-in", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        VellmoxProcessor processor;
        // A plug-in without an editor of its own (it gets the generic one). The framework's
        // hosting of a VST3 view registers a run-loop callback that a stand-alone message loop
        // such as this program's may still call in the same turn in which the last instance, and
        // with it the run loop, is deleted; a host's run loop looks each callback up afresh.
        restoreHosting (processor, "VxNoEditor");
        EditorInHost open (processor, host);
        ASSERT_TRUE (open.opened);
        auto& main = open.main();

        ASSERT_TRUE (open.press (main.dieButton));
        ASSERT_TRUE (open.press (main.dieButton));
        ASSERT_TRUE (open.press (main.undoButton));
        ASSERT_EQ (main.undoButton.stepCount, 1);
        ASSERT_EQ (main.redoButton.stepCount, 1);

        knowOnly (main, gone);
        OnlyPreset preset (main.presetManager, gone);
        ASSERT_TRUE (preset.saved);
        ASSERT_TRUE (open.press (c.byPreset ? (juce::Component&) main.allButton : (juce::Component&) main.randomEffectButton));
        ASSERT_TRUE (statusStartsWith (main, "Error: ")) << main.statusLabel.getText();
        EXPECT_EQ (dismissAlerts(), juce::StringArray ("Plugin Load Failed"));

        EXPECT_EQ (processor.pluginSlot.instance, nullptr);
        EXPECT_EQ (main.undoButton.stepCount, 0);
        EXPECT_FALSE (main.undoButton.isEnabled());
        EXPECT_EQ (main.redoButton.stepCount, 0);
        EXPECT_FALSE (main.redoButton.isEnabled());
        EXPECT_TRUE (main.dieButton.isEnabled());
        EXPECT_TRUE (main.saveNewButton.isEnabled());
        EXPECT_TRUE (main.lockList.refreshButton.isEnabled());
    }
}

TEST_F (LoadOutcome, AnEditorThatCannotOpenIsReportedAsAnError)
{
    const auto thrower = describeFixture ("VxThrower");
    const juce::String thrown ("fixture asked to throw");

    struct Case
    {
        const char* how;
        // Brings the plug-in in with the editor open, or before it opens (null).
        std::function<void (EditorInHost&)> bringIn;
        const char* hosted;
        juce::String error;
    };

    const auto press = [&thrower] (bool byPreset)
    {
        return [&thrower, byPreset] (EditorInHost& open)
        {
            auto& main = open.main();
            knowOnly (main, thrower);
            OnlyPreset preset (main.presetManager, thrower);
            ASSERT_TRUE (preset.saved);
            ASSERT_TRUE (open.press (byPreset ? (juce::Component&) main.allButton : (juce::Component&) main.randomEffectButton));
            ASSERT_TRUE (runMessageLoopUntil ([&main] { return main.statusLabel.getText() != "NO PLUGIN LOADED"; }));
        };
    };

    const Case cases[] {
        { "loaded at random", press (false), nullptr, thrown },
        { "loaded with a preset", press (true), nullptr, thrown },
        { "hosted when the editor opens", nullptr, "VxThrower", thrown },
        { "hosted with an editor of it open elsewhere", nullptr, "VxTestEffect", "Could not open the plugin's editor" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        VellmoxProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> elsewhere;
        const ScopedThrowAt throwing ("editor");

        if (c.hosted != nullptr)
        {
            restoreHosting (processor, c.hosted);
            ASSERT_NE (processor.pluginSlot.instance, nullptr);

            if (c.error == thrown)
                ASSERT_EQ (processor.pluginSlot.instance->getName(), "VxThrower");
            else
                elsewhere.reset (processor.pluginSlot.instance->createEditorIfNeeded());
        }

        EditorInHost open (processor, host);
        ASSERT_TRUE (open.opened);
        auto& main = open.main();

        if (c.bringIn)
            c.bringIn (open);

        ASSERT_NE (processor.pluginSlot.instance, nullptr);
        EXPECT_EQ (main.hostedEditor, nullptr);
        const auto status = main.statusLabel.getText();
        EXPECT_TRUE (status.startsWith ("Error: ") && status.contains (c.error)) << status;
        EXPECT_TRUE (main.dieButton.isEnabled());
        EXPECT_TRUE (dismissAlerts().isEmpty());

        open.close();
        elsewhere.reset();
    }
}
} // namespace
} // namespace vellmox::test
