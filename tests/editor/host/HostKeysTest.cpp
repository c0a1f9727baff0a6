// The editor inside a host's window: a press on any of its controls leaves the X input focus,
// and with it the host's shortcuts, with the host; a press in the parameter search box takes
// the keys for typing, and the next press on a control gives them back.
#include "tests/editor/host/EditorInHost.h"

namespace vellmox::test
{
namespace
{
GroupedParamContent::GroupHeader& firstHeader (MainComponent& main)
{
    return *main.lockList.content->headers.getFirst();
}

ParameterRowComponent& firstVisibleRow (MainComponent& main)
{
    return *main.lockList.content->getVisibleRows().front();
}

TEST (EditorInAHostsWindow, PressesOnControlsLeaveTheKeysWithTheHost)
{
    HostWindow host (10, 10, 1200, 800);
    ASSERT_TRUE (host.isValid()) << host.error();
    VellmoxProcessor processor;
    restoreHosting (processor, "VxTestEffect");
    EditorInHost open (processor, host);
    ASSERT_TRUE (open.opened);
    auto& main = open.main();
    auto& lockList = main.lockList;
    ASSERT_NE (lockList.content, nullptr);
    KeySpy spy;
    open.editor->addKeyListener (&spy);

    const auto space = open.keyCode (XK_space);
    const auto givesTheHostItsKeys = [&]
    {
        host.takeKeyPresses();
        open.type (XK_space);
        std::vector<int> keys;
        runMessageLoopUntil ([&] { const auto k = host.takeKeyPresses(); keys.insert (keys.end(), k.begin(), k.end()); return ! keys.empty(); });
        return keys == std::vector<int> { space };
    };

    struct Case
    {
        const char* control;
        std::function<juce::Component&()> find;
        std::optional<juce::Point<int>> at;
    };

    const Case cases[] {
        { "random effect die", [&]() -> juce::Component& { return main.randomEffectButton; }, {} },
        { "mutation die", [&]() -> juce::Component& { return main.dieButton; }, {} },
        { "undo", [&]() -> juce::Component& { return main.undoButton; }, {} },
        { "redo", [&]() -> juce::Component& { return main.redoButton; }, {} },
        { "intensity dragger", [&]() -> juce::Component& { return main.intensityDragger; }, {} },
        { "status line", [&]() -> juce::Component& { return main.statusLabel; }, {} },
        { "favourite die", [&]() -> juce::Component& { return main.favButton; }, {} },
        { "preset die", [&]() -> juce::Component& { return main.allButton; }, {} },
        { "overwrite, disabled", [&]() -> juce::Component& { return main.overwriteButton; }, {} },
        { "the background, under the logos", [&]() -> juce::Component& { return main; },
          main.getLocalPoint (&main.logoBanner, main.logoBanner.getLocalBounds().getCentre()) },
        { "expand all", [&]() -> juce::Component& { return lockList.expandAllButton; }, {} },
        { "a row's lock switch", [&]() -> juce::Component& { return firstVisibleRow (main).lockSwitch; }, {} },
        { "a row", [&]() -> juce::Component& { return firstVisibleRow (main); }, juce::Point<int> (12, 12) },
        { "a group's lock switch", [&]() -> juce::Component& { return firstHeader (main).lockToggle; }, {} },
        { "a group's die", [&]() -> juce::Component& { return firstHeader (main).dice; }, {} },
        { "a group's header", [&]() -> juce::Component& { return firstHeader (main); }, juce::Point<int> (20, 15) },
        { "Lock All", [&]() -> juce::Component& { return lockList.lockAllButton; }, {} },
        { "Unlock All", [&]() -> juce::Component& { return lockList.unlockAllButton; }, {} },
        { "collapse all", [&]() -> juce::Component& { return lockList.collapseAllButton; }, {} },
        { "REFRESH", [&]() -> juce::Component& { return lockList.refreshButton; }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        ASSERT_TRUE (host.takeFocus());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return host.hasFocus(); }));

        ASSERT_TRUE (open.press (c.find(), c.at));
        EXPECT_TRUE (host.hasFocus()) << "the X input focus went to window " << host.inputFocus();

        if (host.hasFocus())
            EXPECT_TRUE (givesTheHostItsKeys());

        EXPECT_EQ (spy.keys, 0);
    }

    // The pressed controls did their work: the die and the group's die mutated, with undo and
    // redo in between.
    EXPECT_EQ (processor.mutationEngine.undoStack.size(), 2u);

    // The search box takes the keys for typing, and a press on a control gives them back.
    ASSERT_TRUE (host.takeFocus());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.hasFocus(); }));
    ASSERT_TRUE (open.press (lockList.searchBox));
    EXPECT_TRUE (host.isWithin (open.window(), host.inputFocus()));
    host.takeKeyPresses();
    open.type (XK_c);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return lockList.searchBox.getText() == "c"; })) << lockList.searchBox.getText();
    EXPECT_TRUE (host.takeKeyPresses().empty());
    // The search opens the groups it finds rows in (its change arrives a loop turn later).
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! lockList.content->getVisibleRows().empty(); }));

    ASSERT_TRUE (open.press (firstVisibleRow (main).lockSwitch));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.hasFocus(); })) << "the X input focus is at window " << host.inputFocus();
    EXPECT_TRUE (givesTheHostItsKeys());
    EXPECT_EQ (lockList.searchBox.getText(), "c");
    EXPECT_EQ (spy.keys, 0);

    // Back in the search box, the keys go on into it, not to the switch pressed last.
    ASSERT_TRUE (open.press (lockList.searchBox));
    open.type (XK_u);
    // (at the caret the press placed)
    EXPECT_TRUE (runMessageLoopUntil ([&] { const auto t = lockList.searchBox.getText(); return t == "cu" || t == "uc"; }))
        << lockList.searchBox.getText();
    EXPECT_TRUE (host.takeKeyPresses().empty());

    // The cog opens the preferences without taking the keys; their window takes them once the
    // user presses in it to type a colour.
    ASSERT_TRUE (host.takeFocus());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.hasFocus(); }));
    ASSERT_TRUE (open.press (main.preferencesButton));
    auto* dialog = main.preferences->getWindow();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.isViewable (EditorInHost::windowOf (*dialog)); }));
    EXPECT_TRUE (host.hasFocus()) << "the X input focus went to window " << host.inputFocus();
    EXPECT_TRUE (givesTheHostItsKeys());

    auto& hexEntry = main.preferences->getPanel()->hexEditor;
    const auto code = hexEntry.getText();
    ASSERT_TRUE (open.press (hexEntry));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.isWithin (EditorInHost::windowOf (*dialog), host.inputFocus()); }));
    open.type (XK_BackSpace);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return hexEntry.getText().length() == code.length() - 1; })) << hexEntry.getText();
    EXPECT_TRUE (host.takeKeyPresses().empty());
    EXPECT_EQ (spy.keys, 0);

    open.editor->removeKeyListener (&spy);
    dismissAlerts();
}
} // namespace
} // namespace vellmox::test
