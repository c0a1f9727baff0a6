// Real presses and keys through XTest on the browser window: Return and the arrow keys work on
// the list after clicks on rows, row switches and the window's other controls; a switch keeps
// its state across the re-reads of the key files (unwritable library, names with outer blanks).
#include "tests/editor/browser/keys/BrowserKeysSupport.h"

#include <unistd.h>

namespace vellmox::test
{
namespace
{
// The effect fixtures, described once by the real VST3 format.
const juce::Array<juce::PluginDescription>& fixtureEffects()
{
    static const auto effects = []
    {
        juce::Array<juce::PluginDescription> list;

        for (auto* name : { "VxTestEffect", "VxQuad", "VxWide", "VxMono", "VxLatency" })
            list.add (describeFixture (name));

        return list;
    }();

    return effects;
}

// A fixture's description under another name (and id, so that the known list keeps both).
juce::PluginDescription renamed (const juce::PluginDescription& d, const juce::String& name)
{
    auto copy = d;
    copy.name = name;
    copy.descriptiveName = name;
    copy.uniqueId = (int) (name.hashCode() & 0x7fffffff);
    return copy;
}

class BrowserKeys : public BrowserHandsTest
{
protected:
    void SetUp() override
    {
        BrowserHandsTest::SetUp();
        ASSERT_EQ (fixtureEffects().size(), 5);
    }
};
} // namespace

TEST_F (BrowserKeys, ReturnAfterAClickOnARowLoadsThatRow)
{
    open (fixtureEffects());
    clickRow (rowOf ("VxQuad"));
    EXPECT_TRUE (content().listBox.hasKeyboardFocus (false));

    EXPECT_EQ (returnLoads(), "VxQuad");
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen[0].fileOrIdentifier, fixtureBundle ("VxQuad").getFullPathName());
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (db.getDisabledKeys().empty());
    EXPECT_FALSE (keyFilesWritten());
}

TEST_F (BrowserKeys, ReturnLoadsTheLastRowOfACtrlClickSelection)
{
    open (fixtureEffects());
    clickRow (3);
    clickRow (0, true);
    clickRow (1, true);
    ASSERT_EQ (content().listBox.getNumSelectedRows(), 3);
    const auto last = content().rows[1].name;

    EXPECT_EQ (returnLoads(), last);
    EXPECT_TRUE (db.getDisabledKeys().empty()) << "no row was switched off";
    EXPECT_FALSE (keyFilesWritten());
}

TEST_F (BrowserKeys, ArrowKeysMoveTheSelection)
{
    struct Case
    {
        int start;
        std::vector<KeySym> keys;
        int selected;
    };

    const Case cases[] = {
        { 1, { XK_Down }, 2 },
        { 1, { XK_Up }, 0 },
        { 2, { XK_Down, XK_Down, XK_Down, XK_Down }, 4 }, // stops at the last row
        { 3, { XK_Up, XK_Down, XK_Up, XK_Up }, 1 },
    };

    open (fixtureEffects());

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        showAgain();
        clickRow (c.start);

        for (auto sym : c.keys)
            hands.tap (sym);

        auto& list = content().listBox;
        EXPECT_TRUE (runMessageLoopUntil ([&] { return list.getNumSelectedRows() == 1 && list.isRowSelected (c.selected); }));
        EXPECT_EQ (returnLoads(), content().rows[c.selected].name);
    }

    EXPECT_FALSE (keyFilesWritten());
}

TEST_F (BrowserKeys, SwitchStillSwitchesAndReturnThenLoadsTheSelectedRow)
{
    open (fixtureEffects());
    const int row = rowOf ("VxWide");
    const auto key = pluginKey (content().rows[row]);
    clickRow (row);
    clickSwitch (row);

    EXPECT_TRUE (db.disabledFile.loadFileAsString().contains (key));
    EXPECT_TRUE (db.userTouchedFile.loadFileAsString().contains (key));
    EXPECT_TRUE (content().listBox.isRowSelected (row)) << "the switch keeps the selection";
    EXPECT_TRUE (content().listBox.hasKeyboardFocus (false));

    // A disabled plug-in still loads, and Return does not switch it back on.
    EXPECT_EQ (returnLoads(), "VxWide");
    EXPECT_TRUE (db.isDisabled (chosen.getLast()));
    EXPECT_TRUE (db.disabledFile.loadFileAsString().contains (key));

    // A switch pressed with nothing selected gives the list the keys too: Down selects the
    // first row.
    showAgain();
    content().listBox.deselectAllRows();
    clickSwitch (rowOf ("VxMono"));
    hands.tap (XK_Down);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return content().listBox.isRowSelected (0); }));
}

TEST_F (BrowserKeys, HeaderAndFormatSwitchLeaveTheKeysWithTheList)
{
    open (fixtureEffects());
    auto& c = content();

    // Right after opening the window itself has the keys: a click on the header passes them to
    // no switch, so Return changes nothing.
    press (c.header, { 60, c.header.getHeight() / 2 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.header.sortReverse; }));
    hands.tap (XK_Return);
    press (c.header, { 80, c.header.getHeight() / 2 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! c.header.sortReverse; }));
    EXPECT_TRUE (c.vst3Toggle.getToggleState());
    ASSERT_EQ (c.rows.size(), 5);

    clickRow (2);

    // The header reverses the order; the selection stays on row 2, and Down moves on from it.
    press (c.header, { 40, c.header.getHeight() / 2 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.header.sortReverse; }));
    hands.tap (XK_Down);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.listBox.isRowSelected (3); }));
    EXPECT_EQ (returnLoads(), c.rows[3].name);

    // The VST3 switch empties the list and fills it again; the keys still go to the list.
    showAgain();
    clickRow (1);
    const auto vst3Centre = c.vst3Toggle.getLocalBounds().getCentre();
    press (c.vst3Toggle, vst3Centre);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.rows.isEmpty(); }));
    press (c.vst3Toggle, vst3Centre);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.rows.size() == 5; }));
    hands.tap (XK_Down);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return c.listBox.isRowSelected (0); }));
    EXPECT_EQ (returnLoads(), c.rows[0].name);
    EXPECT_TRUE (c.vst3Toggle.getToggleState());
}

TEST_F (BrowserKeys, UnwritableLibraryKeepsEarlierSwitchesForTheSession)
{
    struct Case
    {
        const char* what;
        std::function<void()> block, unblock;
    };

    const auto folder = libraryFolder();
    const juce::Array<juce::File> keyFiles { db.disabledFile, db.userTouchedFile };

    const Case cases[] = {
        { "library folder is a file",
          [=] { ASSERT_TRUE (folder.replaceWithText ("in the way")); },
          [=] { folder.deleteFile(); } },
        // Not empty: an empty folder in the way would be removed by the write.
        { "key files are folders",
          [=] { for (auto& f : keyFiles) ASSERT_TRUE (f.getChildFile ("in the way").create().wasOk()); },
          [=] { for (auto& f : keyFiles) f.deleteRecursively(); } },
        { "library folder is read-only",
          [=] { ASSERT_TRUE (folder.createDirectory().wasOk()); ASSERT_TRUE (folder.setReadOnly (true)); },
          [=] { folder.setReadOnly (false); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The superuser writes into read-only folders.
        if (juce::String (c.what).contains ("read-only") && ::geteuid() == 0)
            continue;

        window.reset();
        folder.deleteRecursively();
        folder.deleteFile();
        c.block();
        open (fixtureEffects());

        const auto a = content().rows[0], b = content().rows[1], d = content().rows[2];
        clickSwitch (0);
        clickSwitch (1);
        EXPECT_TRUE (db.isDisabled (a)) << "switching B off kept A off";
        EXPECT_TRUE (db.isDisabled (b));
        EXPECT_FALSE (rowSwitch (content(), 0)->getToggleState());

        clickSwitch (0);
        clickSwitch (2);
        EXPECT_FALSE (db.isDisabled (a)) << "A on again stays on";
        EXPECT_TRUE (db.isDisabled (b));
        EXPECT_TRUE (db.isDisabled (d));
        EXPECT_TRUE (db.getUserTouchedKeys().count (pluginKey (a)) > 0);

        // Once the folder can be written, the next switch writes them all.
        c.unblock();
        clickSwitch (3);
        PluginScanDatabase reread (manager);
        reread.loadLists();
        EXPECT_EQ (reread.getDisabledKeys(), db.getDisabledKeys());
        EXPECT_EQ (reread.getDisabledKeys().size(), 3u);
        EXPECT_EQ (reread.getUserTouchedKeys().size(), 4u);
    }
}

TEST_F (BrowserKeys, NamesWithOuterBlanksStaySwitched)
{
    const auto& base = fixtureEffects().getReference (0);
    const juce::StringArray names { " Lead", "Trail ", "\tBoth \t", "Plain" };
    juce::Array<juce::PluginDescription> descriptions;

    for (auto& name : names)
        descriptions.add (renamed (base, name));

    open (descriptions);

    for (auto& name : names)
        clickSwitch (rowOf (name));

    // Each switch re-read the key files; none of the earlier ones flipped back.
    for (auto& d : descriptions)
    {
        const int row = rowOf (d.name);
        EXPECT_TRUE (db.isDisabled (d)) << "[" << d.name << "]";
        EXPECT_FALSE (rowSwitch (content(), row)->getToggleState()) << "[" << d.name << "]";
    }

    PluginScanDatabase reread (manager);
    reread.loadLists();

    for (auto& d : descriptions)
        EXPECT_TRUE (reread.isDisabled (d)) << "[" << d.name << "]";

    // And on again, one by one.
    for (auto& name : names)
        clickSwitch (rowOf (name));

    EXPECT_TRUE (db.getDisabledKeys().empty());
}
} // namespace vellmox::test
