// The preferences as the plug-in's editor opens them: the cog pressed through XTest, a colour
// chosen there reaching the processor's saved state and coming back on restore, and the host
// closing the editor with the dialog and the colour selector open.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"

namespace
{
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;

// Puts an editor for the processor on the desktop as a temporary window. The 80 ms of message loop
// gives it a peer and a layout before any press.
struct OpenEditor
{
    explicit OpenEditor (VellmoxProcessor& p) : editor (std::make_unique<VellmoxEditor> (p))
    {
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopFor (80);
    }

    MainComponent& main() { return *editor->mainComponent; }

    void press (vellmox::test::XTestHands& hands, juce::Component& c)
    {
        // XTest clicks in physical pixels, so the logical centre of the component is converted
        // through the displays first.
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (c.getScreenBounds().getCentre());
        hands.click (p.x, p.y);
        // The loop runs so that the click's events are delivered before the caller checks
        // anything.
        runMessageLoopFor (80);
    }

    std::unique_ptr<VellmoxEditor> editor;
};

TEST (EditorPreferences, CogOpensOneDialogAndTheColourTravelsWithTheState)
{
    vellmox::test::XTestHands hands;
    VellmoxProcessor processor;
    juce::MemoryBlock block;
    {
        OpenEditor open (processor);
        auto& main = open.main();
        open.press (hands, main.preferencesButton);
        auto* dialog = main.preferences->getWindow();
        ASSERT_NE (dialog, nullptr);
        // A second press on the cog must keep the same dialog window open.
        open.press (hands, main.preferencesButton); // to the front, not closed and reopened
        EXPECT_EQ (main.preferences->getWindow(), dialog);
        EXPECT_TRUE (dialog->isVisible());

        juce::SystemClipboard::copyTextToClipboard ("#3C6E47");
        // The paste button reads the clipboard's hex text as the colour. The checks show it
        // reaches both the processor and the main component.
        main.preferences->getPanel()->pasteButton.triggerClick();
        runMessageLoopFor (30);
        EXPECT_EQ ((juce::uint32) processor.backgroundColour, 0xFF3C6E47u);
        EXPECT_EQ (main.customColour.getARGB(), 0xFF3C6E47u);
        // The state is saved while the colour is set, and the block then carries it into a new
        // processor.
        processor.getStateInformation (block);

        // The dialog closes asynchronously, so the test waits for its window to go.
        open.press (hands, main.statusLabel); // a press on the editor closes the dialog
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main.preferences->getWindow() == nullptr; }, 2000));
    }

    VellmoxProcessor restored;
    // A new processor is restored from the saved block. An editor opened on it must start with the
    // restored custom colour.
    restored.setStateInformation (block.getData(), (int) block.getSize());
    runMessageLoopFor (30);
    EXPECT_EQ ((juce::uint32) restored.backgroundColour, 0xFF3C6E47u);
    OpenEditor reopened (restored);
    EXPECT_EQ (reopened.main().customColour.getARGB(), 0xFF3C6E47u);
}

TEST (EditorPreferences, HostClosesTheEditorWithDialogAndSelectorOpen)
{
    VellmoxProcessor processor;
    auto open = std::make_unique<OpenEditor> (processor);
    open->main().openPreferences();
    runMessageLoopFor (50);
    auto* panel = open->main().preferences->getPanel();
    ASSERT_NE (panel, nullptr);
    panel->swatchButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getOpenColourSelector() != nullptr; }, 1000));
    // SafePointer becomes null once the selector is deleted, so the test can still watch it after
    // the editor goes.
    juce::Component::SafePointer<juce::ColourSelector> selector (panel->getOpenColourSelector());

    // Destroying the editor, as a host would, must delete the open selector, leave no modal
    // component behind and clear the processor's mainComponent.
    open.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return selector == nullptr; }, 1000));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (processor.mainComponent, nullptr);
}
} // namespace
