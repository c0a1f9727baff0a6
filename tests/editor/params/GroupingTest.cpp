/*
 * Tests how GroupedParamContent sorts parameter rows into titled groups and how it behaves once
 * they are built. Rows come from makeRows; buildGroups places each row by the name table first,
 * then by the first matching keyword group in table order, else in OTHER; buildPresetGroups places
 * rows by a supplied map instead. Layout, search filtering, row selection, lock switches and
 * header clicks all work on the groups and headers left by that build, so each test builds before
 * it queries. The three helpers below look rows and groups up by exact name.
 */
#include "editor/params/GroupedParamContent.h"
#include "editor/params/ParameterNameTables.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using vellmox::test::click;
using vellmox::test::clickCentre;
using vellmox::test::makeRows;

namespace
{
// Returns the first group holding a row with exactly this name, or null. Some callers dereference
// the result unchecked, so a misplaced name fails there.
const ParamGroup* groupOf (const GroupedParamContent& content, const juce::String& rowName)
{
    for (auto& g : content.groups)
        for (auto* r : g.rows)
            if (r->name == rowName)
                return &g;
    return nullptr;
}

// Group titles in the order the content holds its groups, for comparing the whole order at once.
juce::StringArray titles (const GroupedParamContent& content)
{
    juce::StringArray t;
    for (auto& g : content.groups)
        t.add (g.name);
    return t;
}

// Linear search by exact, case-sensitive name; null when no row has it.
ParameterRowComponent* rowNamed (juce::OwnedArray<ParameterRowComponent>& rows, const juce::String& name)
{
    for (auto* r : rows)
        if (r->name == name)
            return r;
    return nullptr;
}
} // namespace

// Each name is kept out of the name table, so only keywords decide. "Pitch Bend Range" shows table
// order at work: MOD WHEEL / PITCH BEND (third group) wins over PITCH / TUNE (fifth), whose last
// keyword is "bend range". "Cable Length" lands in OTHER even though the FX keyword "cab " is a
// prefix of it, because "cab" is followed by "l" and not by a space.
TEST (Grouping, ByKeywordsInTableOrder)
{
    struct Case { const char* name; const char* group; };
    const Case cases[] = {
        { "Pitch Bend Range", "MOD WHEEL / PITCH BEND" },
        { "Input Gain", "MASTER & VOLUME" },
        { "Chorus On", "MASTER & VOLUME" },
        { "Reverb Mix", "MASTER & VOLUME" },
        { "Amp Env Attack", "FX" },
        { "Cab Sim", "FX" },
        { "Cable Length", "OTHER" },
        { "Detune Spread", "PITCH / TUNE" },
        { "Glide Speed", "PORTAMENTO" },
        { "Arp Density", "ARP / CLIP" },
        { "Osc Shape Morph", "SYNTH" },
        { "Modular Thing", "LFO / MOD" },
        { "Stereo Spin", "PAN/WIDTH" },
        { "Cutoff Env Depth", "FILTER" },
    };

    juce::StringArray names;
    for (auto& c : cases)
    {
        // The table is keyed by the lowercased name; a key found there would decide the group and
        // make the keyword check meaningless.
        ASSERT_EQ (parameterGroupCsvMap().count (juce::String (c.name).toLowerCase().toStdString()), 0u)
            << c.name << " must not be in the name table for this case";
        names.add (c.name);
    }

    auto rows = makeRows (names);
    GroupedParamContent content;
    // A width is set so the build has room to lay the rows out, as in the other tests here.
    content.setSize (300, 10);
    content.buildGroups (rows);

    for (auto& c : cases)
    {
        auto* g = groupOf (content, c.name);
        ASSERT_NE (g, nullptr) << c.name;
        EXPECT_EQ (g->name, c.group) << c.name;
    }
}

// The table entries are asserted first, so the expectations below rest on what the shipped table
// holds and not on keywords.
TEST (Grouping, NameTableComesFirst)
{
    // Rows that the shipped table places, whatever their keywords say.
    const auto& table = parameterGroupCsvMap();
    ASSERT_EQ (table.at ("model"), "OTHER");   // contains "mod"
    ASSERT_EQ (table.at ("attack"), "SYNTH");  // contains no keyword at all

    auto rows = makeRows ({ "Model", "ATTACK", " Attack" });
    GroupedParamContent content;
    content.buildGroups (rows);

    EXPECT_EQ (groupOf (content, "Model")->name, "OTHER");
    EXPECT_EQ (groupOf (content, "ATTACK")->name, "SYNTH");
    // "ATTACK" matches "attack" because the lookup lowercases. The leading space is kept, so "
    // Attack" misses the table, and the keywords then place it in OTHER.
    EXPECT_EQ (groupOf (content, " Attack")->name, "OTHER");  // the lookup does not trim
}

// Six rows give three non-empty groups. Groups with no rows are dropped, keyword groups keep table
// order (PAN/WIDTH before SYNTH), and OTHER comes last. Rows inside a group are sorted without
// regard to case: "a SAW", "B Saw", "c saw".
TEST (Grouping, OrderSortingHeadersAndDroppedGroups)
{
    auto rows = makeRows ({ "c saw", "Zed", "B Saw", "a SAW", "Pan Law", "Unnamed" });
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows);

    EXPECT_EQ (titles (content), juce::StringArray ({ "PAN/WIDTH", "SYNTH", "OTHER" }));
    const auto& synth = content.groups[1];
    ASSERT_EQ (synth.rows.size(), 3u);
    EXPECT_EQ (synth.rows[0]->name, "a SAW");
    EXPECT_EQ (synth.rows[1]->name, "B Saw");
    EXPECT_EQ (synth.rows[2]->name, "c saw");
    EXPECT_EQ (content.groups[2].rows[0]->name, "Unnamed");
    EXPECT_EQ (content.groups[2].rows[1]->name, "Zed");

    // One header per group, linked both ways through group.header and groupIndex. Each header
    // starts collapsed and unlocked, and its rowCount matches its group.
    ASSERT_EQ (content.headers.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* h = content.headers[i];
        EXPECT_EQ (content.groups[(size_t) i].header, h);
        EXPECT_EQ (h->groupIndex, i);
        EXPECT_EQ (h->rowCount, (int) content.groups[(size_t) i].rows.size());
        EXPECT_FALSE (h->expanded);
        EXPECT_FALSE (h->lockToggle.getToggleState());
    }
    EXPECT_TRUE (content.headers[1]->dice.isVisible());
    EXPECT_FALSE (content.headers[2]->dice.isVisible());  // "OTHER" has no die
    EXPECT_EQ (content.headers[1]->dice.getTooltip(), "Randomize SYNTH parameters");

    // One entry per row, in group order and then row order, so six rows give six entries. Keyword
    // groups have an empty subgroup.
    std::vector<ParameterGroupEntry> entries;
    content.getCurrentGroups (entries);
    ASSERT_EQ (entries.size(), 6u);
    EXPECT_EQ (entries[0], (ParameterGroupEntry { "PAN/WIDTH", "", "Pan Law" }));
    EXPECT_EQ (entries[1], (ParameterGroupEntry { "SYNTH", "", "a SAW" }));
    EXPECT_EQ (entries[5], (ParameterGroupEntry { "OTHER", "", "Zed" }));
}

TEST (Grouping, ByAPreset)
{
    // The separator is a space-padded single character, used both to build preset titles and to
    // split them again.
    const auto sep = GroupedParamContent::groupSeparator();
    EXPECT_EQ (sep, juce::String::fromUTF8 (" \xe2\x80\xba "));

    // Keys are lowercased parameter names; the value holds a group and an optional subgroup.
    PresetGroupMap map;
    map["delay time"] = { "FX", "Delay" };
    map["reverb"] = { "FX", "" };
    map["delay mix"] = { "FX", "Delay" };
    map["odd"] = { "A" + sep + "B", "C" };

    auto rows = makeRows ({ "Delay Time", "Cutoff", "Reverb", "Delay Mix", "Odd" });
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildPresetGroups (rows, map);

    // Groups are created as rows first reach them in parameter order, so OTHER ("Cutoff") is
    // second here and not moved to the end. A title is group + separator + subgroup, or the group
    // alone when the subgroup is empty.
    juce::StringArray expectedTitles;
    expectedTitles.add ("FX" + sep + "Delay");
    expectedTitles.add ("OTHER");
    expectedTitles.add ("FX");
    expectedTitles.add ("A" + sep + "B" + sep + "C");
    EXPECT_EQ (titles (content), expectedTitles);
    ASSERT_EQ (content.groups[0].rows.size(), 2u);
    EXPECT_EQ (content.groups[0].rows[0]->name, "Delay Time");  // parameter order, no sorting
    EXPECT_EQ (content.groups[0].rows[1]->name, "Delay Mix");
    // Preset groups have no keywords, so no header shows a die.
    for (auto* h : content.headers)
        EXPECT_FALSE (h->dice.isVisible());

    // The title is split at its first separator. "A › B" with subgroup "C" therefore comes back as
    // group "A" and subgroup "B › C".
    std::vector<ParameterGroupEntry> entries;
    content.getCurrentGroups (entries);
    const std::vector<ParameterGroupEntry> expected {
        { "FX", "Delay", "Delay Time" }, { "FX", "Delay", "Delay Mix" }, { "OTHER", "", "Cutoff" },
        { "FX", "", "Reverb" }, { "A", "B" + sep + "C", "Odd" } };
    EXPECT_EQ (entries, expected);
}

// Sizes traced below: headers are 30 high at a stride of 31 starting at y 1 (1, 32, 63), so the
// collapsed height is 63 + 30 + 1 = 94.
TEST (Grouping, LayoutFollowsFoldingAndSearch)
{
    auto rows = makeRows ({ "Cutoff", "Resonance", "Pan", "Cutaway" });  // FILTER: Cutoff, Resonance; PAN/WIDTH: Pan; OTHER: Cutaway
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows);
    ASSERT_EQ (titles (content), juce::StringArray ({ "PAN/WIDTH", "FILTER", "OTHER" }));

    // All collapsed: three headers.
    EXPECT_EQ (content.headers[0]->getBounds(), juce::Rectangle<int> (0, 1, 300, 30));
    EXPECT_EQ (content.headers[2]->getBounds(), juce::Rectangle<int> (0, 63, 300, 30));
    EXPECT_EQ (content.getHeight(), 94);
    for (auto* r : rows)
        EXPECT_FALSE (r->isVisible());

    content.toggleGroup (1);
    EXPECT_TRUE (content.headers[1]->expanded);
    // Expanded rows are indented by 8 (width 300 - 8 = 292) and are 26 high at a stride of 27.
    // Cutoff starts at 32 + 31 = 63, Resonance at 90, the next header at 90 + 27 = 117, and the
    // height is 117 + 31 = 148.
    EXPECT_EQ (rowNamed (rows, "Cutoff")->getBounds(), juce::Rectangle<int> (8, 63, 292, 26));
    EXPECT_EQ (rowNamed (rows, "Resonance")->getBounds(), juce::Rectangle<int> (8, 90, 292, 26));
    EXPECT_EQ (content.headers[2]->getY(), 117);
    EXPECT_EQ (content.getHeight(), 148);

    // Setting searchText directly and calling updateLayout filters but does not expand groups. A
    // header shows only if its group has a match; a row shows only if it matches and its group is
    // open.
    content.searchText = "cut";
    content.updateLayout();
    EXPECT_FALSE (content.headers[0]->isVisible());
    EXPECT_TRUE (content.headers[1]->isVisible());
    EXPECT_TRUE (content.headers[2]->isVisible());
    EXPECT_TRUE (rowNamed (rows, "Cutoff")->isVisible());
    EXPECT_FALSE (rowNamed (rows, "Resonance")->isVisible());
    EXPECT_FALSE (rowNamed (rows, "Cutaway")->isVisible());  // its group is still collapsed
    EXPECT_EQ (content.getVisibleRows(), std::vector<ParameterRowComponent*> { rowNamed (rows, "Cutoff") });

    content.searchText = "zzz";
    content.updateLayout();
    // With nothing visible, the layout still keeps a height of 5, the same value an empty plug-in
    // gives in the lock-list test.
    EXPECT_EQ (content.getHeight(), 5);

    content.searchText = {};
    content.expandAll();
    EXPECT_EQ (content.getVisibleRows().size(), 4u);
    content.collapseAll();
    EXPECT_TRUE (content.getVisibleRows().empty());

    // Too narrow to lay out: nothing moves.
    const auto before = content.headers[0]->getBounds();
    // At zero width updateLayout leaves every bound as it was, even though expandAll changes the
    // folding.
    content.setSize (0, content.getHeight());
    content.expandAll();
    EXPECT_EQ (content.headers[0]->getBounds(), before);
}

TEST (Grouping, Selection)
{
    auto rows = makeRows ({ "Saw A", "Saw B", "Saw C", "Saw D", "Pan" });
    GroupedParamContent content;
    content.setSize (300, 10);
    content.buildGroups (rows);
    // Index 1 is SYNTH because PAN/WIDTH sorts before it, so the four Saw rows are visible and Pan
    // is not.
    content.toggleGroup (1);  // SYNTH open, PAN/WIDTH closed
    auto* a = rowNamed (rows, "Saw A");
    auto* b = rowNamed (rows, "Saw B");
    auto* c = rowNamed (rows, "Saw C");
    auto* d = rowNamed (rows, "Saw D");
    auto* pan = rowNamed (rows, "Pan");
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier);
    using Set = std::set<ParameterRowComponent*>;

    // Shift with no anchor acts like a plain click and sets the anchor.
    content.rowClicked (*b, shift);  // no anchor: plain selection
    EXPECT_EQ (content.selection, Set ({ b }));
    EXPECT_EQ (content.selectionAnchor, b);

    // A Shift range runs from the anchor to the clicked row in visible row order. It replaces the
    // selection and leaves the anchor where it was.
    content.rowClicked (*d, shift);
    EXPECT_EQ (content.selection, Set ({ b, c, d }));
    EXPECT_EQ (content.selectionAnchor, b);
    EXPECT_TRUE (c->selected);

    content.rowClicked (*a, shift);  // anchor stays: range a..b
    EXPECT_EQ (content.selection, Set ({ a, b }));
    EXPECT_FALSE (d->selected);

    // Ctrl toggles one row and moves the anchor to it.
    content.rowClicked (*d, ctrl);
    EXPECT_EQ (content.selection, Set ({ a, b, d }));
    EXPECT_EQ (content.selectionAnchor, d);

    // A plain click selects only the clicked row.
    content.rowClicked (*c, {});
    EXPECT_EQ (content.selection, Set ({ c }));
    content.rowClicked (*c, ctrl);  // the only selected row: empty selection, anchor kept on it
    EXPECT_TRUE (content.selection.empty());
    EXPECT_EQ (content.selectionAnchor, c);
    EXPECT_FALSE (c->selected);

    // Anchor in a collapsed group: a Shift-click only moves the anchor.
    content.rowClicked (*pan, {});
    content.rowClicked (*d, shift);
    EXPECT_EQ (content.selection, Set ({ pan }));
    EXPECT_EQ (content.selectionAnchor, d);

    content.clearSelection();
    EXPECT_TRUE (content.selection.empty());
    EXPECT_FALSE (pan->selected);
}

TEST (Grouping, LockSwitchesFollowTheSelectionAndTheHeaders)
{
    auto rows = makeRows ({ "Saw A", "Saw B", "Saw C", "Pan", "Zed" });
    GroupedParamContent content;
    // Putting the content on the desktop lets clicks reach the switches through a real peer.
    vellmox::test::OnDesktop shown (content, 300, 300);
    content.buildGroups (rows);
    content.expandAll();
    auto* a = rowNamed (rows, "Saw A");
    auto* b = rowNamed (rows, "Saw B");
    auto* pan = rowNamed (rows, "Pan");
    auto* zed = rowNamed (rows, "Zed");

    // Three selected rows in two groups; then a search hides one of them.
    content.rowClicked (*a, {});
    content.rowClicked (*b, juce::ModifierKeys::ctrlModifier);
    content.rowClicked (*pan, juce::ModifierKeys::ctrlModifier);
    content.searchText = "saw a";
    content.updateLayout();
    ASSERT_FALSE (pan->isVisible());

    // Clicking a selected row's switch sets every selected row, Pan included although the search
    // hides it.
    clickCentre (a->lockSwitch);
    EXPECT_TRUE (a->lockSwitch.getToggleState());
    EXPECT_TRUE (b->lockSwitch.getToggleState());
    EXPECT_TRUE (pan->lockSwitch.getToggleState());
    EXPECT_FALSE (zed->lockSwitch.getToggleState());
    // A header switch is on only when every row of its group is locked. Pan is the only PAN/WIDTH
    // row, while SYNTH still has Saw C unlocked.
    EXPECT_TRUE (content.groups[0].header->lockToggle.getToggleState());   // PAN/WIDTH: all locked
    EXPECT_FALSE (content.groups[1].header->lockToggle.getToggleState());  // SYNTH: Saw C open

    // One row that is not among two selected ones changes alone.
    content.searchText = {};
    content.updateLayout();
    auto* sawC = rowNamed (rows, "Saw C");
    clickCentre (sawC->lockSwitch);
    EXPECT_TRUE (sawC->lockSwitch.getToggleState());
    // Locking Saw C completes SYNTH, so its header turns on without being clicked.
    EXPECT_TRUE (content.groups[1].header->lockToggle.getToggleState());

    // The header switch sets its whole group, also rows the search hides.
    auto* otherHeader = content.groups[2].header;
    auto* synthHeader = content.groups[1].header;
    content.searchText = "saw a";
    content.updateLayout();
    // SYNTH's header was on, so this click unlocks all three Saw rows. PAN/WIDTH keeps its lock,
    // and OTHER stays off because Zed was never locked.
    clickCentre (synthHeader->lockToggle);
    EXPECT_FALSE (synthHeader->lockToggle.getToggleState());
    EXPECT_FALSE (a->lockSwitch.getToggleState());
    EXPECT_FALSE (b->lockSwitch.getToggleState());  // hidden by the search
    EXPECT_FALSE (sawC->lockSwitch.getToggleState());
    EXPECT_TRUE (pan->lockSwitch.getToggleState());
    EXPECT_FALSE (otherHeader->lockToggle.getToggleState());
}

TEST (Grouping, HeaderClicksFoldAndRollTheGroupDie)
{
    auto rows = makeRows ({ "Saw A", "Zed" });
    GroupedParamContent content;
    vellmox::test::OnDesktop shown (content, 300, 200);
    content.buildGroups (rows);

    std::vector<juce::StringArray> rolled;
    content.onRandomizeGroup = [&] (const juce::StringArray& k) { rolled.push_back (k); };

    // Saw A is the only keyword row, so group 0 is SYNTH and Zed sits in OTHER.
    auto* synth = content.groups[0].header;
    // A click at x 40 on the header toggles folding, and the header's expanded flag follows the
    // group's.
    click (*synth, { 40, 15 });
    EXPECT_TRUE (content.groups[0].expanded);
    EXPECT_TRUE (synth->expanded);
    EXPECT_TRUE (rowNamed (rows, "Saw A")->isVisible());

    // This point lies just left of the die; the header treats it as neither fold nor roll.
    click (*synth, { synth->getWidth() - 63, 15 });  // beside the die: ignored
    EXPECT_TRUE (content.groups[0].expanded);

    // The die hands over its group's keywords. SYNTH is the last table entry, hence back().
    // Rolling changes neither folding nor the header lock.
    clickCentre (synth->dice);
    ASSERT_EQ (rolled.size(), 1u);
    EXPECT_EQ (rolled[0], paramGroupDefs().back().keywords);
    EXPECT_TRUE (content.groups[0].expanded);
    EXPECT_FALSE (synth->lockToggle.getToggleState());

    click (*synth, { 40, 15 });
    EXPECT_FALSE (content.groups[0].expanded);
    EXPECT_FALSE (rowNamed (rows, "Saw A")->isVisible());
}
