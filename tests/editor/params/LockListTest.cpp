/*
 * Tests ParameterLockList, which builds one row per kept parameter of a plug-in instance, shows
 * the rows through a GroupedParamContent in a viewport, and keeps a lock set of parameter indices.
 * setPlugin rebuilds the rows, empties the search and unlocks everything. Search text reaches the
 * content only after a posted message, so tests pump the message loop after typing. Lock All and
 * Unlock All act only on rows the search matches, while setLockedIndices replaces the set exactly.
 * The last test drives a real fixture plug-in through desktop clicks.
 */
#include "editor/MonoLookAndFeel.h"
#include "editor/params/ParameterLockList.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using vellmox::test::ChosenInstance;
using vellmox::test::clickCentre;
using Set = std::set<int>;

namespace
{
// Null also when the parameter was given no row at all.
ParameterRowComponent* rowNamed (ParameterLockList& list, const juce::String& name)
{
    for (auto* r : list.rows)
        if (r->name == name)
            return r;
    return nullptr;
}

void typeSearch (ParameterLockList& list, const juce::String& text)
{
    // The editor reports text changes through a posted message.
    list.searchBox.setText (text, juce::sendNotification);
    // 30 ms is enough for the posted text change to reach the content before the test checks it.
    vellmox::test::runMessageLoopFor (30);
}
} // namespace

TEST (LockList, DescribesParameterValues)
{
    // Cases trace the rules. Booleans show "bool". Text and label are trimmed, and the label is
    // appended after a space unless the text already ends with it, compared case-sensitively: "440
    // hz" plus "Hz" keeps both. Empty text shows nothing. Past 22 characters, label included, the
    // result becomes the first 20 characters of the text plus "...": 21 characters plus " ms"
    // makes 24, so the label is dropped too.
    struct Case { const char* text; const char* label; bool boolean; const char* expected; };
    const Case cases[] = {
        { "1", "On", true, "bool" },
        { "100.0", "%", false, "100.0 %" },
        { "-6.0 dB", "dB", false, "-6.0 dB" },
        { "440 hz", "Hz", false, "440 hz Hz" },
        { "  7 ", "  ", false, "7" },
        { "", "Hz", false, "" },
        { "1234567890123456789012", "", false, "1234567890123456789012" },
        { "12345678901234567890123", "", false, "12345678901234567890..." },
        { "1234567890123456789", "ms", false, "1234567890123456789 ms" },
        { "123456789012345678901", "ms", false, "12345678901234567890..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        vellmox::test::ChosenParameter p ("P", c.text, c.label, c.boolean);
        EXPECT_EQ (ParameterLockList::describeParameterValue (p), c.expected);
    }
}

// Eight parameters give four rows. The empty name and the three CC names at indices 1 to 4 get
// none, and rows keep their parameter indices, so Drive is row 1 with index 5.
TEST (LockList, RowsKeepTheirParameterIndices)
{
    ChosenInstance instance;
    instance.add ("Cutoff", "440", "Hz");
    instance.add ("CC 7");
    instance.add ("");
    instance.add ("MIDI CC 1");
    instance.add ("Mod Wheel CC");
    instance.add ("Drive");
    instance.add ("Accent", "", "", false);
    instance.add ("Hold", "1", "", true);

    ParameterLockList list;
    list.setSize (400, 600);
    list.setPlugin (&instance);

    ASSERT_EQ (list.rows.size(), 4);
    EXPECT_EQ (list.rows[0]->parameterIndex, 0);
    // A row label is the name, two spaces, and the described value in parentheses; with empty text
    // (Accent) only the name shows.
    EXPECT_EQ (list.rows[0]->label.getText(), "Cutoff  (440 Hz)");
    EXPECT_EQ (list.rows[1]->parameterIndex, 5);
    EXPECT_EQ (list.rows[2]->label.getText(), "Accent");
    EXPECT_EQ (list.rows[3]->label.getText(), "Hold  (bool)");

    // Indices without a row (1, 3, 99) are ignored and the duplicate 5 collapses, leaving {5, 7}.
    list.setLockedIndices ({ 1, 3, 5, 5, 7, 99 });
    EXPECT_EQ (list.getLockedIndices(), Set ({ 5, 7 }));

    list.lockAll();
    EXPECT_EQ (list.getLockedIndices(), Set ({ 0, 5, 6, 7 }));
    list.unlockAll();
    EXPECT_TRUE (list.getLockedIndices().empty());

    // With no plug-in, every lock call is a no-op and no groups are reported.
    list.setPlugin (nullptr);
    EXPECT_EQ (list.content, nullptr);
    EXPECT_TRUE (list.rows.isEmpty());
    list.lockAll();
    EXPECT_TRUE (list.getLockedIndices().empty());
    EXPECT_TRUE (list.getCurrentGroups().empty());
}

TEST (LockList, SearchLimitsLockAllButNotRestoredLocks)
{
    ChosenInstance instance ({ "Reverb Size", "Reverb Mix", "Delay Time", "Cutoff" });
    ParameterLockList list;
    list.setSize (400, 600);
    list.setPlugin (&instance);

    // The search is trimmed and case-insensitive, so it matches Reverb Size and Reverb Mix, and
    // Lock All locks just those two.
    typeSearch (list, "  REVERB ");
    EXPECT_TRUE (list.clearSearchButton.isVisible());
    list.lockAll();
    EXPECT_EQ (list.getLockedIndices(), Set ({ 0, 1 }));

    // A restored set is exact whatever the search box holds.
    list.setLockedIndices ({ 2 });
    EXPECT_EQ (list.getLockedIndices(), Set ({ 2 }));

    // Both buttons are limited to the two matching rows, so index 2 stays locked: {2} becomes {0,
    // 1, 2} and then {2}.
    list.lockAll();
    list.unlockAll();
    EXPECT_EQ (list.getLockedIndices(), Set ({ 2 }));

    // Only spaces: the clear button shows, but nothing is filtered.
    typeSearch (list, "   ");
    EXPECT_TRUE (list.clearSearchButton.isVisible());
    list.lockAll();
    // Trimmed to nothing, the search filters nothing, so Lock All covers all four rows.
    EXPECT_EQ (list.getLockedIndices(), Set ({ 0, 1, 2, 3 }));

    typeSearch (list, "");
    EXPECT_FALSE (list.clearSearchButton.isVisible());

    // setPlugin empties the search and starts every row unlocked.
    typeSearch (list, "delay");
    list.setPlugin (&instance);
    EXPECT_TRUE (list.searchBox.getText().isEmpty());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    EXPECT_TRUE (list.getLockedIndices().empty());
}

TEST (LockList, DefaultLocksOnlyAdd)
{
    // Rows 0 to 2 contain default lock words, and applyDefaultLocks adds them to the existing {5}
    // without clearing Resonance, which has none.
    ChosenInstance instance ({ "Mono Legato Time", "Osc Level", "Arp Rate", "Arpeggio Rate", "Cutoff", "Resonance" });
    ParameterLockList list;
    list.setSize (400, 600);
    list.setPlugin (&instance);
    list.setLockedIndices ({ 5 });
    list.applyDefaultLocks();
    EXPECT_EQ (list.getLockedIndices(), Set ({ 0, 1, 2, 5 }));
}

TEST (LockList, SearchExpandsMatchingGroups)
{
    ChosenInstance instance ({ "Cutoff", "Resonance", "Pan", "Cutaway" });
    ParameterLockList list;
    list.setSize (400, 600);
    list.setPlugin (&instance);
    auto& content = *list.content;

    // Typing through the box stores the search lowercased and also opens the groups that match,
    // unlike setting searchText directly. Cutoff (FILTER) and Cutaway (OTHER) both show.
    typeSearch (list, "Cut");
    EXPECT_EQ (content.searchText, "cut");
    EXPECT_TRUE (rowNamed (list, "Cutoff")->isVisible());
    EXPECT_TRUE (rowNamed (list, "Cutaway")->isVisible());
    EXPECT_FALSE (rowNamed (list, "Resonance")->isVisible());
    EXPECT_FALSE (rowNamed (list, "Pan")->isVisible());

    // Clearing the search keeps the groups it opened.
    list.clearSearchButton.triggerClick();
    vellmox::test::runMessageLoopFor (20);
    EXPECT_TRUE (list.searchBox.getText().isEmpty());
    // Resonance shows because FILTER stayed open; Pan's group was never opened.
    EXPECT_TRUE (rowNamed (list, "Resonance")->isVisible());
    EXPECT_FALSE (rowNamed (list, "Pan")->isVisible());
}

TEST (LockList, PresetGroupingStaysAcrossPlugins)
{
    ChosenInstance first ({ "Delay Time", "Cutoff" });
    ChosenInstance second ({ "Delay Time", "Drive" });
    ParameterLockList list;
    list.setSize (400, 600);
    // Entries with an empty name are dropped, and a repeated name keeps the later entry, so four
    // entries leave two and Cutoff maps to FX. Names are matched case-insensitively, so "DELAY
    // TIME" places "Delay Time".
    list.setPresetGroups ({ { "FX", "Delay", "DELAY TIME" }, { "X", "", "" }, { "FILTER", "", "Cutoff" }, { "FX", "", "Cutoff" } });
    EXPECT_EQ (list.presetGroups.size(), 2u);

    list.setPlugin (&first);
    list.setLockedIndices ({ 1 });
    const auto sep = GroupedParamContent::groupSeparator();
    const std::vector<ParameterGroupEntry> grouped { { "FX", "Delay", "Delay Time" }, { "FX", "", "Cutoff" } };
    // Entries carry each row's own name, not the preset's spelling.
    EXPECT_EQ (list.getCurrentGroups(), grouped);

    // The preset map outlives the plug-in change. Drive is not in it and falls to OTHER.
    list.setPlugin (&second);
    const std::vector<ParameterGroupEntry> secondGroups { { "FX", "Delay", "Delay Time" }, { "OTHER", "", "Drive" } };
    EXPECT_EQ (list.getCurrentGroups(), secondGroups);

    // Regrouping keeps the locks.
    list.setLockedIndices ({ 1 });
    list.clearPresetGroups();
    EXPECT_EQ (list.getLockedIndices(), Set ({ 1 }));
    const std::vector<ParameterGroupEntry> automatic { { "FX", "", "Delay Time" }, { "FX", "", "Drive" } };
    // Without a preset, both rows fall back to keyword grouping and land in FX.
    EXPECT_EQ (list.getCurrentGroups(), automatic);
}

TEST (LockList, EmptyPluginAndLayout)
{
    ChosenInstance none;
    ParameterLockList list;
    // Refresh starts disabled until an owner enables it.
    EXPECT_FALSE (list.refreshButton.isEnabled());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    list.setSize (400, 600);
    list.setPlugin (&none);
    ASSERT_NE (list.content, nullptr);
    EXPECT_TRUE (list.content->groups.empty());
    // An instance with no parameters still gets a content component, with no groups and the
    // minimal height of 5.
    EXPECT_EQ (list.content->getHeight(), 5);

    // S falls back to 8 when the viewport reports no scrollbar thickness. With S = 8: R = 392,
    // collapse at x 357, expand at 329, w = 326, Lock All (2, 2, 159, 22), Unlock All (165, 2,
    // 159, 22), Refresh at 325, search box 317 wide, clear button at 297.
    const int S = list.viewport.getScrollBarThickness() > 0 ? list.viewport.getScrollBarThickness() : 8;
    const int R = 400 - S;
    EXPECT_EQ (list.collapseAllButton.getBounds(), juce::Rectangle<int> (R - 35, -1, 28, 28));
    EXPECT_EQ (list.expandAllButton.getBounds(), juce::Rectangle<int> (R - 63, -1, 28, 28));
    const int w = R - 66;
    EXPECT_EQ (list.lockAllButton.getBounds(), juce::Rectangle<int> (2, 2, w / 2 - 4, 22));
    EXPECT_EQ (list.unlockAllButton.getBounds(), juce::Rectangle<int> (w / 2 + 2, 2, w - w / 2 - 4, 22));
    EXPECT_EQ (list.refreshButton.getBounds(), juce::Rectangle<int> (R - 67, 28, 60, 22));
    EXPECT_EQ (list.searchBox.getBounds(), juce::Rectangle<int> (2, 28, R - 75, 22));
    EXPECT_EQ (list.clearSearchButton.getBounds(), juce::Rectangle<int> (R - 73 - 22, 28, 22, 22));
    EXPECT_EQ (list.viewport.getBounds(), juce::Rectangle<int> (0, 52, 400, 548));
    // The content uses the real scrollbar thickness, not the fallback of 8.
    EXPECT_EQ (list.content->getWidth(), 400 - list.viewport.getScrollBarThickness());
}

TEST (LockList, SearchBoxTakesTheThemeTextColour)
{
    // The LookAndFeel is a shared instance, so theme changes here outlive the test; the mode is
    // set again before returning.
    auto& lf = MonoLookAndFeel::getInstance();
    ParameterLockList list;
    EXPECT_EQ (list.searchBox.findColour (juce::TextEditor::textColourId), juce::Colours::white);

    lf.themeMode = MonoLookAndFeel::ThemeMode::light;
    lf.applyTheme();
    // The search box picks up the new colour only through lookAndFeelChanged.
    list.lookAndFeelChanged();
    EXPECT_EQ (list.searchBox.findColour (juce::TextEditor::textColourId), juce::Colours::black);
    EXPECT_EQ (list.searchBox.getTextToShowWhenEmpty(), "SEARCH PARAMETERS...");

    lf.themeMode = MonoLookAndFeel::ThemeMode::custom;
    lf.applyTheme();
}

// The wiring with a real hosted plug-in: clicks on the desktop, through the window's peer.
TEST (LockList, WiringWithAHostedPlugin)
{
    // The fixture is a real plug-in loaded from the test build, not a ChosenInstance.
    auto instance = vellmox::test::createFixture ("VxTestEffect");
    ASSERT_NE (instance, nullptr);

    ParameterLockList list;
    std::vector<juce::StringArray> rolled;
    list.onRandomizeGroup = [&] (const juce::StringArray& k) { rolled.push_back (k); };
    vellmox::test::OnDesktop shown (list, 420, 900);
    list.setPlugin (instance.get());
    // Twelve named ones and the client's "Bypass", less "Acc Level": its name contains "cc ".
    ASSERT_EQ (list.rows.size(), 12);
    EXPECT_EQ (rowNamed (list, "Acc Level"), nullptr);

    // Fresh load: the default locks.
    list.applyDefaultLocks();
    juce::StringArray lockedNames;
    for (auto* r : list.rows)
        if (r->lockSwitch.getToggleState())
            lockedNames.add (r->name);
    lockedNames.sort (true);
    EXPECT_EQ (lockedNames, juce::StringArray ({ "Bypass", "Mix", "Output Gain", "Power", "Premix Drive" }));

    // Search plus "Lock All" locks only the matching rows.
    list.unlockAll();
    // The search narrows Lock All to the two names containing "drive".
    typeSearch (list, "drive");
    clickCentre (list.lockAllButton);
    juce::StringArray searchLocked;
    for (auto* r : list.rows)
        if (r->lockSwitch.getToggleState())
            searchLocked.add (r->name);
    searchLocked.sort (true);
    EXPECT_EQ (searchLocked, juce::StringArray ({ "Drive", "Premix Drive" }));

    // The clear button empties the box and, after the posted message, the content's search, then
    // hides itself.
    clickCentre (list.clearSearchButton);
    vellmox::test::runMessageLoopFor (30);
    EXPECT_TRUE (list.searchBox.getText().isEmpty());
    EXPECT_TRUE (list.content->searchText.isEmpty());
    EXPECT_FALSE (list.clearSearchButton.isVisible());
    clickCentre (list.unlockAllButton);
    EXPECT_TRUE (list.getLockedIndices().empty());

    // A switch click locks every selected row.
    clickCentre (list.expandAllButton);
    auto* cutoff = rowNamed (list, "Cutoff");
    auto* resonance = rowNamed (list, "Resonance");
    auto* lfo = rowNamed (list, "LFO Rate");
    ASSERT_TRUE (cutoff->isShowing() && resonance->isShowing() && lfo->isShowing());
    // (20, 13) is a point near the left of the row at mid-height of its 26 pixels, away from the
    // lock switch. Ctrl-clicks build a three-row selection across two groups.
    vellmox::test::click (*cutoff, { 20, 13 });
    vellmox::test::click (*resonance, { 20, 13 }, juce::ModifierKeys::ctrlModifier);
    vellmox::test::click (*lfo, { 20, 13 }, juce::ModifierKeys::ctrlModifier);
    // One switch click locks all three selected rows.
    clickCentre (resonance->lockSwitch);
    EXPECT_EQ (list.getLockedIndices(), Set ({ cutoff->parameterIndex, resonance->parameterIndex, lfo->parameterIndex }));

    // A header switch locks its group; a group die hands its keywords over.
    GroupedParamContent::GroupHeader* filterHeader = nullptr;
    for (auto* h : list.content->headers)
        if (h->name == "FILTER")
            filterHeader = h;
    ASSERT_NE (filterHeader, nullptr);
    // The header is on because both FILTER rows were locked by the selection click; clicking it
    // unlocks them and leaves LFO Rate alone.
    EXPECT_TRUE (filterHeader->lockToggle.getToggleState());
    clickCentre (filterHeader->lockToggle);
    EXPECT_FALSE (cutoff->lockSwitch.getToggleState());
    EXPECT_FALSE (resonance->lockSwitch.getToggleState());
    EXPECT_TRUE (lfo->lockSwitch.getToggleState());

    // FILTER's keywords are handed to onRandomizeGroup in table order.
    clickCentre (filterHeader->dice);
    ASSERT_EQ (rolled.size(), 1u);
    EXPECT_EQ (rolled[0], juce::StringArray ({ "filter", "cutoff", "resonance", "notch" }));

    // Refresh asks the owner.
    int refreshed = 0;
    list.onRefresh = [&] { ++refreshed; };
    // Enabled by hand because the button starts disabled.
    list.refreshButton.setEnabled (true);
    clickCentre (list.refreshButton);
    EXPECT_EQ (refreshed, 1);

    list.setPlugin (nullptr);
}
