// Enable switches over a selection, choosing a plug-in, and the scan's permission question.
#include "tests/editor/browser/BrowserTestSupport.h"

using namespace vellmox::test;

namespace
{
// Five VST3 effects, A to E by one maker, fill the default view sorted by name, so row n holds the
// nth letter.
class Interaction : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        addKnown ({ makeDescription ("A", "M"), makeDescription ("B", "M"), makeDescription ("C", "M"),
                    makeDescription ("D", "M"), makeDescription ("E", "M") });
        openWindow();
    }

    void clickRow (int row, juce::ModifierKeys mods = {})
    {
        // Calling moveAway before the click keeps two row clicks in a row from counting as a
        // double-click, which would choose the plug-in and hide the window.
        auto* r = rowComponent (content(), row);
        ASSERT_NE (r, nullptr);
        moveAway (*r);
        click (*r, { 20, 12 }, mods);
        runMessageLoopFor (20);
    }

    void clickSwitch (int row)
    {
        // Clicks the centre of the first Button child of the row.
        auto* s = rowSwitch (content(), row);
        ASSERT_NE (s, nullptr);
        moveAway (*s);
        click (*s, { s->getWidth() / 2, s->getHeight() / 2 });
        runMessageLoopFor (20);
    }

    juce::StringArray disabledNames()
    {
        juce::StringArray names;

        for (auto& d : content().rows)
            if (db.isDisabled (d))
                names.add (d.name);

        return names;
    }

    static juce::StringArray lines (const juce::File& f)
    {
        return juce::StringArray::fromLines (f.loadFileAsString().trimEnd());
    }

    // With this modifier a row click adds to the selection, which builds the multi-row selections
    // below.
    const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
};
} // namespace

TEST_F (Interaction, SwitchOverASelectionChangesEverySelectedRow)
{
    clickRow (0);
    clickRow (2, command);
    clickRow (3, command);
    ASSERT_EQ (content().listBox.getNumSelectedRows(), 3);

    // The switch of selected row 2 disables all three selected rows: A, C and D.
    clickSwitch (2);
    EXPECT_EQ (disabledNames(), juce::StringArray ({ "A", "C", "D" }));
    EXPECT_EQ (content().listBox.getNumSelectedRows(), 3) << "the switch keeps the selection";
    EXPECT_FALSE (rowSwitch (content(), 0)->getToggleState());
    EXPECT_TRUE (rowSwitch (content(), 1)->getToggleState());

    // There is one line per disabled plug-in, and A's line ends in '|A'. The user-touched file
    // also gains one line per changed plug-in.
    auto disabledLines = lines (db.disabledFile);
    disabledLines.sort (false);
    EXPECT_EQ (disabledLines.size(), 3);
    EXPECT_TRUE (disabledLines[0].endsWith ("|A"));
    EXPECT_EQ (lines (db.userTouchedFile).size(), 3);

    // An unselected row changes alone and leaves the selection as it was.
    clickSwitch (4);
    EXPECT_EQ (disabledNames(), juce::StringArray ({ "A", "C", "D", "E" }));
    EXPECT_EQ (content().listBox.getNumSelectedRows(), 3);
    EXPECT_FALSE (content().listBox.isRowSelected (4));

    // Switching a selected row on again enables the whole selection.
    clickSwitch (0);
    // Only the selection A, C, D is enabled again, and E stays off. The touched file counts four,
    // because A, C and D were already in it.
    EXPECT_EQ (disabledNames(), juce::StringArray ({ "E" }));
    EXPECT_EQ (lines (db.userTouchedFile).size(), 4);
}

TEST_F (Interaction, TwoInstancesKeepEachOthersSwitches)
{
    // A second database and content that know only B, as a second instance would. Its list gets a
    // size because it is never shown.
    juce::AudioPluginFormatManager otherManager;
    PluginScanDatabase other (otherManager);
    other.knownList.addType (content().rows[1]);
    PluginBrowserContent otherContent (&other);
    otherContent.listBox.setBounds (0, 0, 600, 300);
    otherContent.refreshList();

    clickSwitch (0);                       // this instance: A off
    otherContent.setRowEnabled (0, false); // the other: B off
    // Three lines are expected after this: each save keeps the other instance's change instead of
    // writing only its own set.
    clickSwitch (2);                       // this instance: C off, after the other's change

    auto disabledLines = lines (db.disabledFile);
    EXPECT_EQ (disabledLines.size(), 3) << disabledLines.joinIntoString ("; ");
    EXPECT_EQ (disabledNames(), juce::StringArray ({ "A", "B", "C" }));
}

TEST_F (Interaction, ChoosingByDoubleClickAndLoad)
{
    auto& c = content();
    auto lastChosen = [this] { return chosen.isEmpty() ? juce::String() : chosen.getLast().name; };

    // Double-click.
    auto* r = rowComponent (c, 1);
    ASSERT_NE (r, nullptr);
    moveAway (*r);
    // Two clicks at the same place, with no moveAway between them, make a double-click.
    click (*r, { 20, 12 });
    click (*r, { 20, 12 });
    runMessageLoopFor (20);
    EXPECT_EQ (lastChosen(), "B");
    EXPECT_FALSE (window->isVisible()) << "choosing hides the window";

    // Load: nothing selected does nothing; several selected loads the highest in the list.
    window->setVisible (true);
    c.listBox.deselectAllRows();
    const int before = chosen.size();
    c.loadButton.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (chosen.size(), before);
    EXPECT_TRUE (window->isVisible());

    // E is clicked first and C is added, yet Load chooses C, the higher row, not the last one
    // clicked.
    clickRow (4);
    clickRow (2, command);
    c.loadButton.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (lastChosen(), "C");

    // Row numbers outside the list do nothing.
    for (int row : { -1, 5, 1000 })
        c.chooseRow (row);

    // Only the Load above added to chosen; -1, 5 and 1000 all fall outside the five rows.
    EXPECT_EQ (chosen.size(), before + 1);
}

TEST_F (Interaction, ChosenDescriptionOutlivesARefreshInTheCallback)
{
    auto& c = content();
    juce::String seenName;
    // The callback empties the rows and the list before reading its argument. Getting C shows that
    // the argument is not tied to the rows.
    c.onPluginChosen = [&] (juce::PluginDescription d)
    {
        c.rows.clear();
        c.searchBox.setText ("nothing matches", false);
        c.refreshList();
        seenName = d.name;
    };
    c.chooseRow (2);
    EXPECT_EQ (seenName, "C");

    // A callback that deletes the window returns safely.
    c.searchBox.clear();
    // With the search cleared, the refresh restores the five rows, so row 0 exists again.
    c.refreshList();
    // The window is reset inside the callback, so after calling it chooseRow must not rely on the
    // window still existing.
    c.onPluginChosen = [this] (juce::PluginDescription) { window.reset(); };
    window->content->chooseRow (0);
    EXPECT_EQ (window, nullptr);
}

TEST_F (Interaction, TooltipOfARowIsTheListsTooltip)
{
    EXPECT_EQ (content().getTooltipForRow (0), "Double-click a plugin to load it, or select and click Load");
}

TEST_F (Interaction, PermissionQuestion)
{
    auto& c = content();
    const auto listBefore = rowNames (c);

    // Cancel: nothing scanned, nothing written.
    c.startScan();
    // Without permission given, startScan opens this two-button question instead of scanning.
    auto* question = findAlert ("Allow Plugin Scan");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getNumButtons(), 2);
    c.startScan();
    EXPECT_EQ (openAlerts().size(), 1) << "one question at a time";
    answerAlert ("Allow Plugin Scan", "Cancel");
    EXPECT_EQ (c.scanThread, nullptr);
    EXPECT_FALSE (libraryFolder().exists());
    EXPECT_EQ (rowNames (c), listBefore);

    // An unwritable library folder: the marker cannot be made, and the question comes again.
    ASSERT_TRUE (libraryFolder().replaceWithText ("in the way"));
    c.startScan();
    answerAlert ("Allow Plugin Scan", "Allow & Scan");
    // After Allow fails, the same question is open again and no scan thread exists.
    EXPECT_NE (findAlert ("Allow Plugin Scan"), nullptr);
    EXPECT_EQ (c.scanThread, nullptr);
    answerAlert ("Allow Plugin Scan", "Cancel");
    libraryFolder().deleteFile();

    // Allow: the marker is made and the scan starts (over an empty folder here).
    db.searchPathOverride = juce::FileSearchPath (makeTempFolder ("no-plugins").getFullPathName());
    c.startScan();
    answerAlert ("Allow Plugin Scan", "Allow & Scan");
    EXPECT_TRUE (db.hasDriveAccess());
    EXPECT_TRUE (runMessageLoopUntil ([] { return findAlert ("Scan Complete") != nullptr; }, 30000));
    answerAlert ("Scan Complete", "OK");

    // The next start asks nothing.
    c.startScan();
    EXPECT_EQ (findAlert ("Allow Plugin Scan"), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([] { return findAlert ("Scan Complete") != nullptr; }, 30000));
}

TEST_F (Interaction, LosingActivationTakesTheFocusFromTheSearchBox)
{
    auto& c = content();
    // Focus can only be checked once the browser is the active window, so the test waits for that
    // first.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return window->isActiveWindow(); }, 2000));
    c.searchBox.grabKeyboardFocus();
    ASSERT_TRUE (c.searchBox.hasKeyboardFocus (true));

    juce::DocumentWindow other ("Other", juce::Colours::black, 0, true);
    other.setBounds (700, 100, 200, 200);
    other.setVisible (true);
    other.toFront (true);
    // Bringing another window to the front deactivates the browser, and the search box must then
    // have lost focus.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! window->isActiveWindow(); }, 2000));
    EXPECT_FALSE (c.searchBox.hasKeyboardFocus (true));
}
