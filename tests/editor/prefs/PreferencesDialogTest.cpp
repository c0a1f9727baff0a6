// The preferences dialog on this program's own Xvfb: the colour row (hex entry, paste, reset,
// selector), and the window's opening, closing by presses through XTest, the pipette and
// teardown with the dialog and the selector open.
#include "editor/prefs/ColourPicker.h"
#include "editor/prefs/PreferencesDialog.h"
#include "tests/common/PickerTestSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#undef KeyPress // an X event type, not the framework's class

namespace
{
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;
using Mode = MonoLookAndFeel::ThemeMode;

// Puts the shared look-and-feel singleton back to a known mode and colour and reapplies it. Tests
// call it first because the singleton outlives each test, and most call it again at the end so the
// next test does not start in light or dark mode. The defaults give custom mode with the colour
// the reset button is later expected to produce.
void resetTheme (Mode mode = Mode::custom, juce::uint32 colour = 0xFF2A1742)
{
    auto& lnf = MonoLookAndFeel::getInstance();
    lnf.themeMode = mode;
    lnf.customColour = juce::Colour (colour);
    lnf.applyTheme();
}

// A panel in a window of its own, recording what it reports.
struct PanelWindow
{
    // Lays the panel over the top 260 pixels with a second text field below it, so focus can be
    // moved off the hex entry. It then puts the window on the desktop and hooks the theme callback
    // to append each report as a mode and ARGB pair. The loop run lets the window show before any
    // test acts.
    PanelWindow()
    {
        window.setBounds (100, 100, 540, 300);
        window.addAndMakeVisible (panel);
        window.addAndMakeVisible (elsewhere);
        panel.setBounds (0, 0, 540, 260);
        elsewhere.setBounds (10, 265, 100, 24);
        window.addToDesktop (0);
        window.setVisible (true);
        panel.onThemeChanged = [this] (Mode mode, juce::Colour c) { reported.push_back ({ mode, c.getARGB() }); };
        runMessageLoopFor (50);
    }

    // Replaces all of the entry's text as if typed. Focus is taken first so that a later Return or
    // focus loss belongs to this entry. The loop run lets the posted change notification arrive
    // before the caller presses or leaves.
    void type (const juce::String& text)
    {
        panel.hexEditor.grabKeyboardFocus();
        panel.hexEditor.selectAll();
        panel.hexEditor.insertTextAtCaret (text);
        runMessageLoopFor (20); // the change notification is posted
    }

    // Return is sent straight to the entry's keyPressed, not through the windowing system.
    void pressReturn()
    {
        panel.hexEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runMessageLoopFor (20); // the entry posts its Return too
    }

    // Moving focus to the other field makes the entry lose focus, which the TypedCodes cases
    // expect to apply an edit the same way Return does.
    void leaveField()
    {
        elsewhere.grabKeyboardFocus();
        runMessageLoopFor (20); // so is the focus loss
    }

    juce::Component window;
    SettingsPanel panel;
    juce::TextEditor elsewhere;
    // One element per onThemeChanged call, in order; tests read its size to tell a single report
    // from none.
    std::vector<std::pair<Mode, juce::uint32>> reported;
};

TEST (SettingsPanelHexEntry, TypedCodes)
{
    resetTheme();
    // An applied value of 0 means the entry must refuse the text: nothing is reported, the colour
    // set beforehand stays, and shown is that colour's code.
    struct Case { const char* typed; bool leaveInsteadOfReturn; juce::uint32 applied; const char* shown; };
    const Case cases[] {
        { "#2a1742", false, 0xFF2A1742, "#2A1742" },  // lower case in, upper case shown
        { "123456", false, 0xFF123456, "#123456" },
        { "#654321", true, 0xFF654321, "#654321" },   // leaving the field applies an edit
        { "#12#456", false, 0xFF012456, "#012456" },  // a second "#" is skipped: five digits
        { "0x123456", false, 0, "#ABCDEF" },          // the x is refused; seven digits are too many
        { "12345", true, 0, "#ABCDEF" },               // five digits: the text goes back
        { "GGGGGG", false, 0, "#ABCDEF" },             // nothing of it is accepted
        { " #123456 ", false, 0xFF123456, "#123456" }, // spaces are refused as typed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        PanelWindow w;
        // Each case gets a fresh window and a colour unlike every expected result, so a refused
        // entry is recognisable by "#ABCDEF" coming back and currentColour staying 0xFFABCDEF.
        w.panel.applyColour (juce::Colour (0xFFABCDEF));
        // Cleared after applyColour so the list holds only what the typed entry reports.
        w.reported.clear();
        w.type (c.typed);
        // Without focus on the entry, leaveField would not be a focus loss of the entry and the
        // Return cases would not reach it the way a user's would.
        ASSERT_TRUE (w.panel.hexEditor.hasKeyboardFocus (false));

        if (c.leaveInsteadOfReturn)
            w.leaveField();
        else
            w.pressReturn();

        EXPECT_EQ (w.panel.hexEditor.getText(), juce::String (c.shown));
        // An accepted code must give exactly one report in custom mode, and the panel's stored
        // colour and the swatch's button colour must both equal it.
        if (c.applied != 0)
        {
            ASSERT_EQ (w.reported.size(), 1u);
            EXPECT_EQ (w.reported[0].first, Mode::custom);
            EXPECT_EQ (w.reported[0].second, c.applied);
            EXPECT_EQ (w.panel.currentColour.getARGB(), c.applied);
            EXPECT_EQ (w.panel.swatchButton.findColour (juce::TextButton::buttonColourId).getARGB(), c.applied);
        }
        else
        {
            EXPECT_TRUE (w.reported.empty());
            EXPECT_EQ (w.panel.currentColour.getARGB(), 0xFFABCDEFu);
        }
    }
}

TEST (SettingsPanelHexEntry, TheSwatchShowsTheAppliedColour)
{
    resetTheme();
    PanelWindow w;
    w.type ("#1060D0");
    w.pressReturn();

    auto& swatch = w.panel.swatchButton;
    // Only the swatch is captured, at its own bounds, and its centre pixel is read.
    const auto image = swatch.createComponentSnapshot (swatch.getLocalBounds());
    const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    // Shaded like every button, but the colour's own hue: blue well above red and green.
    EXPECT_GT (centre.getBlue(), centre.getGreen() + 40) << centre.toString();
    EXPECT_GT (centre.getGreen(), centre.getRed() + 40) << centre.toString();
}

TEST (SettingsPanelHexEntry, LeavingWithoutAnEditAppliesNothing)
{
    // Starts in light mode so a wrongly applied edit would also show as a switch of themeMode to
    // custom.
    resetTheme (Mode::light);
    PanelWindow w;
    // Focus alone, with nothing typed, is given and then taken away, and the window is hidden;
    // none of these may count as an edit.
    w.panel.hexEditor.grabKeyboardFocus();
    runMessageLoopFor (20);
    w.leaveField();
    w.window.setVisible (false); // as when the dialog hides with the entry focused
    runMessageLoopFor (30);
    EXPECT_TRUE (w.reported.empty());
    EXPECT_EQ (MonoLookAndFeel::getInstance().themeMode, Mode::light);
    resetTheme();
}

TEST (SettingsPanelPaste, ClipboardCodes)
{
    resetTheme();
    struct Case { const char* clipboard; juce::uint32 applied; };
    // Unlike typed entry, spaces and a line break around a code are accepted; a 0x prefix, five
    // digits, a non-hex digit, a doubled "#" and an empty clipboard are all refused.
    const Case cases[] {
        { "#123456", 0xFF123456 }, { "123456", 0xFF123456 }, { "  #abcdef \n", 0xFFABCDEF },
        { "0x123456", 0 }, { "12345", 0 }, { "GGGGGG", 0 }, { "#12345G", 0 }, { "##123456", 0 }, { "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clipboard);
        PanelWindow w;
        // A fresh colour per case, so a refused paste must leave "#101010" in the entry.
        w.panel.applyColour (juce::Colour (0xFF101010));
        w.reported.clear();
        // This is the display's real clipboard; each case overwrites what the one before it put
        // there.
        juce::SystemClipboard::copyTextToClipboard (c.clipboard);
        w.panel.pasteButton.triggerClick();
        runMessageLoopFor (20);

        if (c.applied != 0)
        {
            ASSERT_EQ (w.reported.size(), 1u);
            EXPECT_EQ (w.reported[0].second, c.applied);
            // The expected text is the low 24 bits in upper-case hex after "#", so 0xFFABCDEF
            // gives "#ABCDEF".
            EXPECT_EQ (w.panel.hexEditor.getText(), juce::String::formatted ("#%06X", c.applied & 0xFFFFFF));
        }
        else
        {
            EXPECT_TRUE (w.reported.empty());
            EXPECT_EQ (w.panel.hexEditor.getText(), "#101010");
        }
    }
}

// Stands for the editor: a window holding the cog and owning the preferences.
struct Editor
{
    // The cog opens the preferences anchored on itself. onColourApplied counts every apply, so
    // tests can check that closing or cancelling applied nothing.
    Editor()
    {
        window.setBounds (20, 20, 300, 250);
        window.addAndMakeVisible (cog);
        cog.setBounds (10, 10, 60, 30);
        cog.onClick = [this] { prefs->open (&cog); };
        prefs->onColourApplied = [this] { ++applied; };
        window.addToDesktop (0);
        window.setVisible (true);
        runMessageLoopFor (50);
    }

    // A point 60 pixels below the window's centre: on the editor, inside its 250-pixel height, and
    // clear of the cog near its top-left corner.
    juce::Point<int> onWindow() const { return window.getScreenBounds().getCentre().translated (0, 60); }
    juce::Point<int> onCog() const { return cog.getScreenBounds().getCentre(); }

    // Counts top-level DialogWindows on the desktop, so a second preferences window, or one left
    // behind after closing, shows up.
    static int dialogsOnDesktop()
    {
        int n = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            n += dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
        return n;
    }

    juce::Component window;
    juce::TextButton cog { "cog" };
    // Declared after window, so the window exists when the dialog is built against it, and the
    // dialog is destroyed first, since members go in reverse order.
    std::unique_ptr<PreferencesDialog> prefs = std::make_unique<PreferencesDialog> (window);
    int applied = 0;
};

// A real press through XTest, then a loop run so the press is delivered and handled before the
// test looks.
void click (vellmox::test::XTestHands& hands, juce::Point<int> p)
{
    hands.click (p.x, p.y);
    runMessageLoopFor (60);
}

// This test and the next four place real pointer presses and key presses through XTest on the
// display, so each builds its own hands before the Editor and relies on the Editor's fixed screen
// position.
TEST (PreferencesWindow, OpensOnceAndClosesOnPressesOutside)
{
    resetTheme (Mode::dark);
    vellmox::test::XTestHands hands;
    Editor editor;
    click (hands, editor.onCog());
    auto* dialog = editor.prefs->getWindow();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_EQ (dialog->getName(), "Preferences");
    // The dialog takes the background of the dark mode that resetTheme set above.
    EXPECT_EQ (dialog->getBackgroundColour().getARGB(), 0xFF181828u);

    auto* tabs = dynamic_cast<juce::TabbedComponent*> (dialog->getContentComponent());
    ASSERT_NE (tabs, nullptr);
    auto& bar = tabs->getTabbedButtonBar();
    EXPECT_EQ (tabs->getNumTabs(), 1);
    EXPECT_EQ (tabs->getTabNames()[0], "SETTINGS");
    // The look's tab overlap of -1 makes the bar scale the one full-width tab by 540 / 541.
    EXPECT_GE (bar.getTabButton (0)->getWidth(), bar.getWidth() - 1);
    // The content is expected at 540 by 330 pixels.
    EXPECT_EQ (tabs->getBounds().getWidth(), 540);
    EXPECT_EQ (tabs->getBounds().getHeight(), 330);

    // The cog again, and presses inside: the same dialog stays.
    click (hands, editor.onCog());
    // A press at the content's centre lies inside the dialog, so it must not close it.
    click (hands, dialog->getContentComponent()->getScreenBounds().getCentre());
    runMessageLoopFor (60);
    EXPECT_EQ (editor.prefs->getWindow(), dialog);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (Editor::dialogsOnDesktop(), 1);

    // A press on the editor closes it and then deletes it.
    click (hands, editor.onWindow());
    // Closing and deleting come after the press has been handled, so the loop waits up to 2
    // seconds for getWindow to return null.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.prefs->getWindow() == nullptr; }, 2000));
    EXPECT_EQ (Editor::dialogsOnDesktop(), 0);
    EXPECT_EQ (editor.applied, 0); // closing changed no colour, even with the entry focused
    EXPECT_EQ (MonoLookAndFeel::getInstance().themeMode, Mode::dark);

    // Escape closes a reopened dialog.
    click (hands, editor.onCog());
    ASSERT_NE (editor.prefs->getWindow(), nullptr);
    // Brought to the front with focus so that the Escape sent through XTest reaches the dialog.
    editor.prefs->getWindow()->toFront (true);
    runMessageLoopFor (50);
    // Press and release go as separate key events.
    hands.key (XK_Escape, true);
    hands.key (XK_Escape, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.prefs->getWindow() == nullptr; }, 2000));
    resetTheme();
}

TEST (PreferencesWindow, SelectorOpenTakesTheOutsidePressAndAppliesAtOnce)
{
    resetTheme (Mode::light);
    vellmox::test::XTestHands hands;
    Editor editor;
    // Opened directly rather than by a press on the cog; no XTest press is needed to reach the
    // panel.
    editor.prefs->open (&editor.cog);
    runMessageLoopFor (50);
    auto* panel = editor.prefs->getPanel();
    ASSERT_NE (panel, nullptr);

    panel->swatchButton.triggerClick();
    // The selector opens in a call-out some time after the click, so its appearance is awaited.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getOpenColourSelector() != nullptr; }, 1000));
    auto* selector = panel->getOpenColourSelector();
    // Setting the colour is the only step, and it must apply at once: the count, the mode, the
    // colour, the dialog's background and the hex text all follow it.
    selector->setCurrentColour (juce::Colour (0xFF336699));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.applied == 1; }, 1000));
    auto& lnf = MonoLookAndFeel::getInstance();
    EXPECT_EQ (lnf.themeMode, Mode::custom);
    EXPECT_EQ (lnf.customColour.getARGB(), 0xFF336699u);
    EXPECT_EQ (editor.prefs->getWindow()->getBackgroundColour().getARGB(), 0xFF336699u);
    EXPECT_EQ (panel->hexEditor.getText(), "#336699");

    // The call-out ignores presses in its first 200 ms.
    runMessageLoopFor (250);
    // The first press outside closes only the selector's call-out; the dialog must stay open and
    // visible.
    click (hands, editor.onWindow());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getOpenColourSelector() == nullptr; }, 1000));
    runMessageLoopFor (60);
    ASSERT_NE (editor.prefs->getWindow(), nullptr);
    EXPECT_TRUE (editor.prefs->getWindow()->isVisible());

    // A second press on the editor then closes the dialog itself.
    click (hands, editor.onWindow());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.prefs->getWindow() == nullptr; }, 2000));
    resetTheme();
}

TEST (PreferencesWindow, ResetSwitchesToCustomAndTeardownWithSelectorOpen)
{
    resetTheme (Mode::light);
    // Held through a unique_ptr so the editor can be destroyed partway through the test.
    auto editor = std::make_unique<Editor>();
    editor->prefs->open (&editor->cog);
    runMessageLoopFor (50);
    auto* panel = editor->prefs->getPanel();
    ASSERT_NE (panel, nullptr);

    // Reset from light mode switches to custom mode with the default colour and counts as one
    // apply.
    panel->resetButton.triggerClick();
    runMessageLoopFor (20);
    EXPECT_EQ (MonoLookAndFeel::getInstance().themeMode, Mode::custom);
    EXPECT_EQ (MonoLookAndFeel::getInstance().customColour.getARGB(), 0xFF2A1742u);
    EXPECT_EQ (editor->applied, 1);

    panel->swatchButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getOpenColourSelector() != nullptr; }, 1000));
    // A SafePointer goes null when the selector is deleted, so the test can see the deletion
    // instead of holding a dangling pointer.
    juce::Component::SafePointer<juce::ColourSelector> selector (panel->getOpenColourSelector());

    // The host closes the editor: dialog, panel and call-out go; a late change reaches nothing.
    editor.reset();
    // The selector may already be gone by now; the change is sent only if it still exists.
    if (selector != nullptr)
        selector->setCurrentColour (juce::Colour (0xFF445566));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return selector == nullptr; }, 1000));
    // After teardown no modal component and no dialog window remain, and the late change has left
    // the theme colour as the reset set it.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (Editor::dialogsOnDesktop(), 0);
    EXPECT_EQ (MonoLookAndFeel::getInstance().customColour.getARGB(), 0xFF2A1742u);
}

TEST (PreferencesWindow, PipetteClosesTheDialogAndPicks)
{
    vellmox::test::XTestHands hands;
    // rootFill is the colour the root window is filled with, which is what the pipette reads.
    // escape chooses cancelling over a click. mode, colour and applied are what must hold
    // afterwards.
    struct Case { unsigned long rootFill; bool escape; Mode mode; juce::uint32 colour; int applied; };
    for (const auto& c : { Case { 0x000000, false, Mode::custom, 0xFF000000, 1 },
                           Case { 0x000000, true, Mode::light, 0xFF2A1742, 0 } })
    {
        SCOPED_TRACE (c.escape ? "escape" : "pick black");
        resetTheme (Mode::light);
        // The whole root is filled, so any point the pick reads gives that colour.
        hands.fillRoot (c.rootFill);
        Editor editor;
        editor.prefs->open (&editor.cog);
        runMessageLoopFor (50);

        editor.prefs->getPanel()->pipetteButton.triggerClick();
        // The dialog closes and the picker becomes active; both are awaited together.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.prefs->getWindow() == nullptr
                                                       && getActiveColourPicker() != nullptr; }, 2000));
        hands.moveTo (900, 800);
        ASSERT_TRUE (vellmox::test::magnifierFollows ({ 900, 800 }));

        if (c.escape)
        {
            // Held until the pick has seen it: the pick reads the keyboard's state on its ticks,
            // which a busy machine delays.
            hands.key (XK_Escape, true);
            const bool ended = runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 5000);
            hands.key (XK_Escape, false);
            ASSERT_TRUE (ended);
        }
        else
        {
            // A press and release picks the colour under the pointer: black, in custom mode,
            // applied once.
            hands.button (true);
            hands.button (false);
        }

        // In both cases the pick ends. After Escape, the light mode and the colour from resetTheme
        // remain, and nothing is applied.
        ASSERT_TRUE (runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 2000));
        EXPECT_EQ (MonoLookAndFeel::getInstance().themeMode, c.mode);
        EXPECT_EQ (MonoLookAndFeel::getInstance().customColour.getARGB(), c.colour);
        EXPECT_EQ (editor.applied, c.applied);
        EXPECT_EQ (editor.prefs->getWindow(), nullptr); // not opened again
    }
    resetTheme();
}

TEST (PreferencesWindow, Snapshot)
{
    resetTheme();
    Editor editor;
    editor.prefs->open (&editor.cog);
    runMessageLoopFor (80);
    auto* dialog = editor.prefs->getWindow();
    ASSERT_NE (dialog, nullptr);
    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
    auto* panel = editor.prefs->getPanel();
    ASSERT_NE (panel, nullptr);
    // The row is centred in the panel.
    EXPECT_EQ (panel->colourLabel.getX(), (540 - 20 - 366) / 2 + 10);
    // With a 366-pixel row in the 540-pixel panel less 20: (540 - 20 - 366) / 2 + 10 = 87, so the
    // reset button's right edge must end the row at 87 + 366 = 453.
    EXPECT_EQ (panel->resetButton.getRight(), panel->colourLabel.getX() + 366);

    // The image is written only when the environment variable names a folder; otherwise the test
    // checks layout alone.
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("preferences.png"));
        // Rewinding and truncating make an existing file be overwritten rather than appended to.
        out.setPosition (0);
        out.truncate();
        // Written at twice the dialog's size.
        juce::PNGImageFormat().writeImageToStream (image.rescaled (image.getWidth() * 2, image.getHeight() * 2), out);
    }
}
} // namespace
