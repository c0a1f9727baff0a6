// The list's selection follows the plug-ins through sorts, searches and rescans: real presses and
// keys through XTest on the browser window, over a library of real outside plug-ins (Debian's
// zam-plugins) and the project's fixtures, linked into ~/.vst3 and scanned by the real scanner.
#include "tests/editor/browser/keys/BrowserKeysSupport.h"

namespace vellmox::test
{
namespace
{
// Links a bundle into a plug-in folder: a fixture ("Vx...") or one of zam-plugins' bundles.
void linkPlugin (const juce::String& name, const juce::File& folder)
{
    const auto source = name.startsWith ("Vx") ? fixtureBundle (name)
                                               : juce::File ("/usr/lib/vst3").getChildFile (name + ".vst3");
    ASSERT_TRUE (source.isDirectory()) << source.getFullPathName() << " (scripts/install-deps.sh installs zam-plugins)";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (source.createSymbolicLink (folder.getChildFile (name + ".vst3"), true));
}

const juce::StringArray libraryNames { "VxQuad", "VxTestEffect", "VxWide", "ZamComp", "ZamEQ2", "ZamGate" };

juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& list)
{
    juce::StringArray names;

    for (auto& d : list)
        names.add (d.name);

    names.sort (false);
    return names;
}

class BrowserSelection : public BrowserHandsTest
{
protected:
    // The library, scanned once by the real scanner from ~/.vst3.
    static const juce::Array<juce::PluginDescription>& library()
    {
        static const auto scanned = []
        {
            for (auto& name : libraryNames)
                linkPlugin (name, userPluginFolder());

            juce::AudioPluginFormatManager scanManager;
            scanManager.addFormat (new juce::VST3PluginFormat());
            PluginScanDatabase scanning (scanManager);
            scanning.moduleFile = productModuleFile();
            scanning.searchPathOverride = juce::FileSearchPath (userPluginFolder().getFullPathName());
            scanning.runScan ([] (double, const juce::String&) {});
            return scanning.knownList.getTypes();
        }();

        return scanned;
    }

    void SetUp() override
    {
        BrowserHandsTest::SetUp();
        db.moduleFile = productModuleFile();
        db.grantDriveAccess();
    }

    void TearDown() override
    {
        BrowserHandsTest::TearDown();
        EXPECT_TRUE (runMessageLoopUntil ([] { return ! hasChildProcesses(); }, 5000)) << "no scanner left";
    }

    // A fresh browser over the library, sorted by name, nothing searched or selected.
    void openFresh()
    {
        window.reset();
        libraryFolder().getChildFile ("browser_state.xml").deleteFile();
        open (library());
        ASSERT_EQ (listed(), libraryNames.joinIntoString (", ").toStdString());
    }

    // The names of the listed rows, in list order.
    std::string listed() { return rowNames (content()).joinIntoString (", ").toStdString(); }

    // The names of the highlighted rows, in list order.
    std::string highlighted()
    {
        juce::StringArray names;
        auto& list = content().listBox;

        for (int row = 0; row < content().rows.size(); ++row)
            if (list.isRowSelected (row))
                names.add (content().rows[row].name);

        return names.joinIntoString (", ").toStdString();
    }

    std::string lastSelectedName()
    {
        const int last = content().listBox.getLastRowSelected();
        return content().listBox.isRowSelected (last) ? content().rows[last].name.toStdString() : std::string();
    }

    void clickHeader (int column)
    {
        auto& h = content().header;
        const int before = h.sortColumn * 2 + (h.sortReverse ? 1 : 0);
        press (h, { column == 0 ? 60 : h.getWidth() - 312 + 40, h.getHeight() / 2 });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return h.sortColumn * 2 + (h.sortReverse ? 1 : 0) != before; }));
    }

    void typeInSearch (const std::vector<KeySym>& keys, const juce::String& expected)
    {
        auto& box = content().searchBox;
        press (box, box.getLocalBounds().getCentre());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return box.hasKeyboardFocus (false); }));

        for (auto sym : keys)
            hands.tap (sym);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return box.getText() == expected; })) << box.getText();
        runMessageLoopFor (50); // the list follows the text one loop turn later
    }

    // Tab moves the keys on until the list has them, as the user would before Return.
    void tabToTheList()
    {
        auto& list = content().listBox;

        for (int i = 0; i < 4 && ! list.hasKeyboardFocus (true); ++i)
        {
            hands.tap (XK_Tab);
            runMessageLoopUntil ([&] { return list.hasKeyboardFocus (true); }, 500);
        }

        ASSERT_TRUE (list.hasKeyboardFocus (true));
    }

    // Load, and the plug-in that it loaded.
    std::string loadLoads()
    {
        const int before = chosen.size();
        auto& load = content().loadButton;
        press (load, load.getLocalBounds().getCentre());
        runMessageLoopUntil ([&] { return chosen.size() > before; }, 1000);
        return chosen.size() > before ? chosen.getLast().name.toStdString() : std::string ("(nothing loaded)");
    }

    // Return, and the plug-in that it loaded (after a short wait when none).
    std::string returnLoadsAtOnce()
    {
        const int before = chosen.size();
        hands.tap (XK_Return);
        runMessageLoopUntil ([&] { return chosen.size() > before; }, 1000);
        return chosen.size() > before ? chosen.getLast().name.toStdString() : std::string ("(nothing loaded)");
    }
};

const std::vector<KeySym> zam { XK_z, XK_a, XK_m };
} // namespace

TEST_F (BrowserSelection, LoadAndReturnActOnThePlugInStillHighlighted)
{
    enum Change { reverse, byDeveloper, search, searchAndErase };
    enum Act { load, returnKey };

    struct Case
    {
        const char* select;
        Change change;
        Act act;
        const char* highlightedAfter;
        const char* loads;
    };

    const Case cases[] = {
        { "VxTestEffect", reverse, load, "VxTestEffect", "VxTestEffect" },
        { "ZamComp", reverse, returnKey, "ZamComp", "ZamComp" },
        { "ZamComp", byDeveloper, load, "ZamComp", "ZamComp" },
        { "VxWide", byDeveloper, returnKey, "VxWide", "VxWide" },
        { "ZamGate", search, load, "ZamGate", "ZamGate" },
        { "ZamEQ2", search, returnKey, "ZamEQ2", "ZamEQ2" },
        // Not listed any more: released, so nothing loads.
        { "VxTestEffect", search, load, "", "(nothing loaded)" },
        // Released while it was not listed, and it stays so when it is listed again.
        { "VxQuad", searchAndErase, returnKey, "", "(nothing loaded)" },
        { "VxQuad", searchAndErase, load, "", "(nothing loaded)" },
    };

    for (auto& c : cases)
    {
        const char* const changeNames[] = { "reverse", "by developer", "search \"zam\"", "search \"zam\", erased" };
        SCOPED_TRACE (std::string (c.select) + ", " + changeNames[c.change] + (c.act == load ? ", Load" : ", Return"));
        openFresh();
        clickRow (rowOf (c.select));

        switch (c.change)
        {
            case reverse:        clickHeader (0); break;
            case byDeveloper:    clickHeader (1); break;
            case search:         typeInSearch (zam, "zam"); break;
            case searchAndErase:
                typeInSearch (zam, "zam");
                ASSERT_EQ (listed(), "ZamComp, ZamEQ2, ZamGate");
                typeInSearch ({ XK_BackSpace, XK_BackSpace, XK_BackSpace }, "");
                ASSERT_EQ (listed(), libraryNames.joinIntoString (", ").toStdString());
                break;
        }

        EXPECT_EQ (highlighted(), std::string (c.highlightedAfter));

        if (c.act == returnKey && (c.change == search || c.change == searchAndErase))
            tabToTheList();

        EXPECT_EQ (c.act == load ? loadLoads() : returnLoadsAtOnce(), std::string (c.loads));
        const bool loaded = juce::String (c.loads) != "(nothing loaded)";
        EXPECT_EQ (window->isVisible(), ! loaded);

        if (loaded)
            EXPECT_EQ (chosen.getLast().fileOrIdentifier, userPluginFolder().getChildFile (juce::String (c.select) + ".vst3").getFullPathName());
    }

    EXPECT_FALSE (keyFilesWritten());
}

TEST_F (BrowserSelection, TwoCtrlSelectedRowsFollowTheSortAndTheSwitchTurnsOffExactlyThem)
{
    openFresh();
    clickRow (rowOf ("VxTestEffect"));
    clickRow (rowOf ("ZamComp"), true);
    ASSERT_EQ (highlighted(), "VxTestEffect, ZamComp");

    clickHeader (1);
    EXPECT_EQ (listed(), "ZamComp, ZamEQ2, ZamGate, VxQuad, VxTestEffect, VxWide");
    EXPECT_EQ (highlighted(), "ZamComp, VxTestEffect");

    clickSwitch (rowOf ("VxTestEffect"));
    juce::StringArray disabled;

    for (auto& d : content().rows)
        if (db.isDisabled (d))
            disabled.add (d.name);

    EXPECT_EQ (disabled.joinIntoString (", ").toStdString(), "ZamComp, VxTestEffect");
    EXPECT_EQ (highlighted(), "ZamComp, VxTestEffect") << "the switch keeps the selection";

    PluginScanDatabase reread (manager);
    reread.loadLists();
    EXPECT_EQ (reread.getDisabledKeys().size(), 2u);

    // Return goes on from the row selected last.
    EXPECT_EQ (returnLoadsAtOnce(), "ZamComp");
}

TEST_F (BrowserSelection, ShiftClickAfterASortGoesOnFromTheRowSelectedLast)
{
    openFresh();
    clickRow (rowOf ("ZamComp"));
    clickRow (rowOf ("VxQuad"), true);
    clickHeader (0);
    ASSERT_EQ (listed(), "ZamGate, ZamEQ2, ZamComp, VxWide, VxTestEffect, VxQuad");
    EXPECT_EQ (highlighted(), "ZamComp, VxQuad");
    EXPECT_EQ (lastSelectedName(), "VxQuad");

    // From VxQuad, now the last row, up to ZamEQ2; ZamComp was selected already.
    clickRow (rowOf ("ZamEQ2"), (KeySym) XK_Shift_L);
    EXPECT_EQ (highlighted(), "ZamEQ2, ZamComp, VxWide, VxTestEffect, VxQuad");
    EXPECT_EQ (loadLoads(), "ZamEQ2");
}

TEST_F (BrowserSelection, RescanKeepsTheSelectedPlugInsThatAreStillThere)
{
    // A folder of its own, which the test changes between two scans started with the Scan button.
    const auto plugins = makeTempFolder ("plugins");
    db.searchPathOverride = juce::FileSearchPath (plugins.getFullPathName());

    for (auto& name : libraryNames)
        linkPlugin (name, plugins);

    const auto scanWithTheButton = [this]
    {
        auto& scan = content().scanButton;
        press (scan, scan.getLocalBounds().getCentre());
        ASSERT_TRUE (runMessageLoopUntil ([] { return findAlert ("Scan Complete") != nullptr; }, 120000));
        answerAlert ("Scan Complete", "OK");
        showAgain();
    };

    open ({});
    scanWithTheButton();
    ASSERT_EQ (listed(), libraryNames.joinIntoString (", ").toStdString());

    clickRow (rowOf ("ZamGate"));
    clickRow (rowOf ("VxWide"), true);
    clickRow (rowOf ("ZamEQ2"), true);
    ASSERT_EQ (highlighted(), "VxWide, ZamEQ2, ZamGate");

    // Two plug-ins installed, one removed.
    linkPlugin ("ZamAutoSat", plugins);
    linkPlugin ("VxMono", plugins);
    ASSERT_TRUE (plugins.getChildFile ("ZamGate.vst3").deleteFile());

    scanWithTheButton();
    ASSERT_EQ (listed(), "VxMono, VxQuad, VxTestEffect, VxWide, ZamAutoSat, ZamComp, ZamEQ2");
    EXPECT_EQ (highlighted(), "VxWide, ZamEQ2");
    EXPECT_EQ (lastSelectedName(), "ZamEQ2");
    EXPECT_EQ (namesOf (db.knownList.getTypes()).joinIntoString (", ").toStdString(), "VxMono, VxQuad, VxTestEffect, VxWide, ZamAutoSat, ZamComp, ZamEQ2");

    EXPECT_EQ (loadLoads(), "VxWide");

    // The scan disabled the list, which gave its keys to the window: a press in the search box
    // and Tab bring them back to the list.
    showAgain();
    auto& box = content().searchBox;
    press (box, box.getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.hasKeyboardFocus (false); }));
    tabToTheList();
    EXPECT_EQ (returnLoadsAtOnce(), "ZamEQ2");
}
} // namespace vellmox::test
