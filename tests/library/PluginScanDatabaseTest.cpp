// The scan database's files and rules, on real files under the test's temporary HOME.
#include "library/PluginScanDatabase.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// Reads the file's raw bytes so the tests can check exact content, including the line ends and
// that no byte-order mark is written, rather than decoded text.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

using Database = EmptyLibraryFolder;
} // namespace

// The constructor only works out paths under one folder in the user's application-data directory
// and creates nothing there. All three format flags start on, and the known list starts empty.
TEST_F (Database, PathsAndKey)
{
    PluginScanDatabase db (manager);
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox");
    EXPECT_EQ (db.libraryFolder, folder);
    EXPECT_EQ (db.knownPluginsFile, folder.getChildFile ("known_plugins.xml"));
    EXPECT_EQ (db.disabledFile, folder.getChildFile ("disabled_plugins.txt"));
    EXPECT_EQ (db.userTouchedFile, folder.getChildFile ("user_touched_plugins.txt"));
    EXPECT_EQ (db.crashFile, folder.getChildFile ("scanner_crashed.txt"));
    EXPECT_EQ (db.scanLogFile, folder.getChildFile ("scan_log.txt"));
    EXPECT_FALSE (folder.exists()) << "building the database creates nothing";
    EXPECT_TRUE (db.scanVst3 && db.scanAu && db.scanClap);
    EXPECT_TRUE (db.isKnownListEmpty());

    // The key joins format name, file path and plug-in name with '|'. A '|' inside the name is
    // kept as it is, and a space in the path stays.
    EXPECT_EQ (pluginKey (makeEffectDescription ("Name | odd", "/a b/c.vst3")), "VST3|/a b/c.vst3|Name | odd");
    // As the key reads back from its file.
    EXPECT_EQ (pluginKey (makeEffectDescription (" Blanks \t", "/a.vst3")), "VST3|/a.vst3| Blanks");
}

TEST_F (Database, KeySetFiles)
{
    // The file sits in a subfolder, so a write must create its parent folder first.
    const auto file = makeTempFolder ("keys").getChildFile ("sub/keys.txt");

    // Each case pairs the exact text written to the file with the set that reading it must
    // produce.
    struct Case
    {
        const char* text;
        std::set<juce::String> expected;
    };

    // First case: blanks at both ends are trimmed, the empty line between is skipped, and the two
    // equal lines become one element. Second case: LF, CR and CR LF each end a line, and the set
    // comes out sorted as a, b, c.
    const Case cases[] = {
        { "  VST3|/p/a.vst3|A  \r\n\r\nVST3|/p/a.vst3|A\r\n", { "VST3|/p/a.vst3|A" } }, // trimmed, repeats collapse
        { "b\nc\ra\r\n", { "a", "b", "c" } },                                           // every line-end form
        { "", {} },
        { "\t \r\n \n", {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The folder is made again on each pass because later code in this test deletes it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // No Unicode conversion, no header bytes, and a null line-ending argument, so the case's
        // CR and LF bytes reach the file unchanged.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        // Starting from a non-empty set checks that reading replaces the set's contents instead of
        // adding to them.
        std::set<juce::String> keys { "stale" };
        readKeySetFile (file, keys);
        EXPECT_EQ (keys, c.expected);
    }

    // A missing file, or a folder in its place, gives an empty set.
    file.deleteFile();
    // The same "stale" seed shows that a missing file also clears whatever the set held.
    std::set<juce::String> keys { "stale" };
    readKeySetFile (file, keys);
    EXPECT_TRUE (keys.empty());

    // Written in set order with CR LF; an empty set writes zero bytes; the folder is created.
    file.getParentDirectory().deleteRecursively();
    // The std::set orders the keys as a, b, so the file must hold "a\r\nb\r\n": 1 + 2 + 1 + 2 = 6
    // bytes.
    writeKeySetFile (file, { "b", "a" });
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock ("a\r\nb\r\n", 6));
    // An empty set still leaves a zero-byte file, which is not the same as a file that was never
    // written.
    writeKeySetFile (file, {});
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);

    // Non-ASCII keys go out as UTF-8 without a byte-order mark and come back the same.
    const auto key = juce::String::fromUTF8 ("VST3|/plüg/é.vst3|Déjà");
    writeKeySetFile (file, { key });
    // The expected bytes are the key's UTF-8 bytes (getNumBytesAsUTF8 counts no terminator) plus 2
    // for CR LF.
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock ((key.toStdString() + "\r\n").data(), key.getNumBytesAsUTF8() + 2));
    // `keys` is reused from above; the read must leave exactly the one key.
    readKeySetFile (file, keys);
    EXPECT_EQ (keys, std::set<juce::String> { key });
}

// setDisabled changes only memory and marks the key as touched whether it enables or disables.
// saveSets then writes both the disabled and the touched sets.
TEST_F (Database, EnableStatePersists)
{
    const auto a = makeEffectDescription ("A"), b = makeEffectDescription ("B"), c = makeEffectDescription ("C");

    {
        PluginScanDatabase db (manager);
        db.setDisabled (a, true);
        db.setDisabled (b, false); // never disabled, still touched
        EXPECT_TRUE (db.isDisabled (a));
        EXPECT_FALSE (db.isDisabled (b));
        EXPECT_FALSE (db.disabledFile.exists()) << "setDisabled writes no file";
        db.saveSets();
    }

    // A fresh instance holds nothing until loadLists reads the two files.
    PluginScanDatabase db (manager);
    db.loadLists();
    EXPECT_TRUE (db.isDisabled (a));
    EXPECT_FALSE (db.isDisabled (b));
    // b was never disabled, yet it is in the touched set because it was set by hand.
    EXPECT_EQ (db.getUserTouchedKeys(), (std::set<juce::String> { pluginKey (a), pluginKey (b) }));

    db.setDisabled (a, false);
    EXPECT_FALSE (db.isDisabled (a));
    EXPECT_FALSE (db.isDisabled (c));
    // Keys are case-sensitive.
    EXPECT_FALSE (db.isDisabled (makeEffectDescription ("a")));
}

// The auto-disable rules look at a plug-in's name, category, maker and descriptive name, and never
// change a plug-in the user has switched by hand.
TEST_F (Database, AutoDisableRules)
{
    struct Case
    {
        juce::PluginDescription description;
        bool disabled;
    };

    // "Metric AB" is disabled but "Metric A/B" is not, so the name must match exactly. The
    // "Analyzer" name with category "Fx" stays on, so that word is looked for only in the
    // category.
    const Case cases[] = {
        { makeEffectDescription ("Wingspan Delay"), true },                                  // "span" inside a word
        { makeEffectDescription ("Scope", "/p/s.vst3", "Fx|ANALYZER"), true },               // category, any case
        { makeEffectDescription ("Tool", "/p/t.vst3", "Fx|Analyser"), true },
        { makeEffectDescription ("Tuner", "/p/u.vst3", "Fx", "Celemony Software"), true },   // maker
        { makeEffectDescription ("Pitch", "/p/v.vst3", "Fx", "ANTARES"), true },
        { makeEffectDescription ("Plain", "/p/w.vst3", "Fx", "Maker", "Melodyne Bridge"), true }, // descriptive name
        { makeEffectDescription ("Metric AB"), true },
        { makeEffectDescription ("Auto-Tune Pro"), true },
        { makeEffectDescription ("Insight 2"), true },
        { makeEffectDescription ("Reverb"), false },
        { makeEffectDescription ("Metric A/B"), false },
        { makeEffectDescription ("Analyzer", "/p/y.vst3", "Fx", "Maker"), false },          // only the category counts
    };

    PluginScanDatabase db (manager);

    // The rules go through the known list, so each case is added there directly.
    for (auto& c : cases)
        db.knownList.addType (c.description);

    // The user's own choices are never overridden.
    const auto touchedOn = makeEffectDescription ("Wingspan Reverb", "/p/z.vst3");
    // touchedOn's name contains "span", as in the first case, but setDisabled(false) marks it
    // touched first, so the rules must leave it enabled.
    db.knownList.addType (touchedOn);
    db.setDisabled (touchedOn, false);
    // Saving first means the rules later change files that already exist.
    db.saveSets();
    // The snapshot shows that disabling by rule adds nothing to the touched set.
    const auto touchedBefore = db.getUserTouchedKeys();

    db.applyAutoDisableRules();

    for (auto& c : cases)
        EXPECT_EQ (db.isDisabled (c.description), c.disabled) << c.description.name;

    EXPECT_FALSE (db.isDisabled (touchedOn));
    EXPECT_EQ (db.getUserTouchedKeys(), touchedBefore);

    // applyAutoDisableRules saved the disabled set itself, since no saveSets follows it.
    PluginScanDatabase reloaded (manager);
    reloaded.loadLists();
    EXPECT_EQ (reloaded.getDisabledKeys(), db.getDisabledKeys()) << "a change is written at once";
}

TEST_F (Database, AutoDisableWritesNothingWithoutAChange)
{
    PluginScanDatabase db (manager);
    db.knownList.addType (makeEffectDescription ("Reverb"));
    // "Reverb" matches no rule, so neither file may appear.
    db.applyAutoDisableRules();
    EXPECT_FALSE (db.disabledFile.exists());
    EXPECT_FALSE (db.userTouchedFile.exists());

    // Already disabled: nothing changes, nothing is written.
    db.knownList.addType (makeEffectDescription ("Wingspan"));
    // Disabled by hand only in memory; since the rules change nothing, they must not write this
    // unsaved state to disk either.
    db.setDisabled (makeEffectDescription ("Wingspan"), true);
    db.applyAutoDisableRules();
    EXPECT_FALSE (db.disabledFile.exists());
}

TEST_F (Database, RulesKeepAHandSwitchOfANameEndingInBlanks)
{
    // The trailing blank is trimmed from the key, so the key read back from the file must still be
    // found as the key computed from this description.
    const auto spaced = makeEffectDescription ("Wingspan ", "/p/spaced.vst3");
    PluginScanDatabase db (manager);
    db.knownList.addType (spaced);
    db.setDisabled (spaced, false);
    db.saveSets();

    // After the reload, the touched set holds the trimmed key. If the lookup missed it, the rules
    // would disable this "span" name.
    db.loadLists();
    db.applyAutoDisableRules();
    EXPECT_FALSE (db.isDisabled (spaced));
    // The rules left the disabled file without this plug-in.
    EXPECT_FALSE (db.disabledFile.loadFileAsString().contains ("Wingspan"));
}

// When saveSets cannot write, loadLists must keep the in-memory sets rather than take the stale
// files. Once a write succeeds, the files are read again as normal.
TEST_F (Database, RereadKeepsTheChangesThatNoFileTook)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox");
    const auto byHand = makeEffectDescription ("Reverb", "/p/reverb.vst3");
    const auto byRule = makeEffectDescription ("Insight", "/p/insight.vst3");

    struct Case
    {
        const char* what;
        std::function<void()> block;
    };

    // Each block puts something in the way of a write. In the first, a plain file stands where the
    // library folder belongs; in the second, a folder with a child stands at the touched file's
    // path.
    const Case cases[] = {
        { "library folder is a file", [&] { ASSERT_TRUE (folder.replaceWithText ("in the way")); } },
        // Not empty: an empty folder in the way would be removed by the write.
        { "user-touched file is a folder",
          [&] { ASSERT_TRUE (folder.getChildFile ("user_touched_plugins.txt/in the way").create().wasOk()); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a clean library folder.
        folder.deleteRecursively();
        c.block();

        PluginScanDatabase db (manager);
        db.knownList.addType (byRule);
        // byRule exists only from this rule pass and byHand only from setDisabled; saveSets is
        // then blocked.
        db.applyAutoDisableRules();
        db.setDisabled (byHand, true);
        db.saveSets();

        // The reload must not lose either change, although neither reached its file.
        db.loadLists();
        EXPECT_TRUE (db.isDisabled (byRule));
        EXPECT_TRUE (db.isDisabled (byHand));
        EXPECT_EQ (db.getUserTouchedKeys(), std::set<juce::String> { pluginKey (byHand) });

        // Once written, the files rule again: another instance's later change is taken.
        folder.deleteRecursively();
        db.saveSets();
        PluginScanDatabase other (manager);
        other.loadLists();
        EXPECT_EQ (other.getDisabledKeys(), db.getDisabledKeys());
        // A second instance re-enables byHand and saves; db must now take that change from the
        // file.
        other.setDisabled (byHand, false);
        other.saveSets();

        db.loadLists();
        EXPECT_FALSE (db.isDisabled (byHand));
        EXPECT_TRUE (db.isDisabled (byRule));
    }
}

// The crash list maps a plug-in file's path to its modification time in milliseconds, and is
// pruned when it is saved.
TEST_F (Database, CrashList)
{
    const auto folder = makeTempFolder ("crashed");
    const auto kept = folder.getChildFile ("Kept.vst3");
    const auto bundle = folder.getChildFile ("Bundle.vst3");
    const auto vanishing = folder.getChildFile ("Vanishing.vst3");
    ASSERT_TRUE (kept.create().wasOk());
    ASSERT_TRUE (bundle.createDirectory().wasOk());
    ASSERT_TRUE (vanishing.create().wasOk());

    PluginScanDatabase db (manager);
    db.markCrashed (kept.getFullPathName());
    db.markCrashed (bundle.getFullPathName());
    db.markCrashed (vanishing.getFullPathName());
    // Two entries that never existed: an absolute path and a relative one.
    db.markCrashed ("/no/such/plugin.vst3");
    db.markCrashed ("not absolute.vst3");
    // A path with no file on disk is recorded with time 0.
    EXPECT_EQ (db.getCrashedFiles().at ("/no/such/plugin.vst3"), 0);
    EXPECT_EQ (db.getCrashedFiles().at (kept.getFullPathName()), kept.getLastModificationTime().toMilliseconds());

    // Deleted after it was marked, so only the save shows whether vanished entries are pruned.
    vanishing.deleteFile();
    // The save drops every entry whose file is gone, both from memory and from the file. Of the
    // five marked, only the file and the bundle folder remain.
    db.saveCrashList();

    // Vanished entries go from memory and file; a bundle folder counts as present.
    const auto expectedKeys = std::map<juce::String, juce::int64> {
        { bundle.getFullPathName(), bundle.getLastModificationTime().toMilliseconds() },
        { kept.getFullPathName(), kept.getLastModificationTime().toMilliseconds() } };
    // std::map orders the entries by path, and the file must follow the same order.
    EXPECT_EQ (db.getCrashedFiles(), expectedKeys);

    // Each line is the path, a tab, the time in milliseconds, and CR LF.
    juce::String expected;
    for (auto& [path, time] : expectedKeys)
        expected << path << "\t" << juce::String (time) << "\r\n";
    EXPECT_EQ (db.crashFile.loadFileAsString(), expected);

    // Clearing empties memory and deletes the file.
    db.clearCrashList();
    EXPECT_TRUE (db.getCrashedFiles().empty());
    EXPECT_FALSE (db.crashFile.exists());

    // Saving an empty list writes a zero-byte file rather than none.
    db.saveCrashList();
    EXPECT_TRUE (db.crashFile.existsAsFile());
    EXPECT_EQ (db.crashFile.getSize(), 0);
}

// Drive access is recorded as an empty file named drive_access_granted in the library folder.
TEST_F (Database, DriveAccessMarker)
{
    PluginScanDatabase db (manager);
    EXPECT_FALSE (db.hasDriveAccess());

    // Creating this folder also creates the library folder, and the check must refuse a folder of
    // that name.
    ASSERT_TRUE (db.libraryFolder.getChildFile ("drive_access_granted").createDirectory().wasOk());
    EXPECT_FALSE (db.hasDriveAccess()) << "a folder of that name is no permission";
    db.libraryFolder.getChildFile ("drive_access_granted").deleteRecursively();

    db.grantDriveAccess();
    EXPECT_TRUE (db.hasDriveAccess());
    EXPECT_EQ (db.libraryFolder.getChildFile ("drive_access_granted").getSize(), 0);
    // Granting again keeps the marker and the access.
    db.grantDriveAccess();
    EXPECT_TRUE (db.hasDriveAccess());
}

TEST_F (Database, KnownListRoundTrip)
{
    {
        PluginScanDatabase db (manager);
        db.knownList.addType (makeEffectDescription ("A", "/p/a.vst3"));
        // The name holds a non-ASCII letter and the characters XML must escape, so it checks
        // escaping both ways.
        db.knownList.addType (makeEffectDescription (juce::String::fromUTF8 ("Bé <&\">"), "/p/b.vst3"));
        db.saveKnownPlugins();
    }

    PluginScanDatabase db (manager);
    db.loadKnownPlugins();
    ASSERT_EQ (db.knownList.getNumTypes(), 2);
    // The saved XML's root element is KNOWNPLUGINS, the tag the framework's known-list XML uses.
    EXPECT_TRUE (db.knownPluginsFile.loadFileAsString().contains ("<KNOWNPLUGINS>"));
    juce::StringArray names;
    for (auto& d : db.knownList.getTypes())
        names.add (d.name);
    EXPECT_TRUE (names.contains (juce::String::fromUTF8 ("Bé <&\">")));
}

TEST_F (Database, MalformedFilesLoseNothingElse)
{
    PluginScanDatabase db (manager);
    // One known entry and a saved disabled set give state to compare against after each bad load.
    db.knownList.addType (makeEffectDescription ("Kept"));
    db.setDisabled (makeEffectDescription ("Kept"), true);
    db.saveSets();
    // The library folder must exist before the known-plugins file is written directly below.
    ASSERT_TRUE (db.libraryFolder.createDirectory().wasOk());

    // Text that is not XML, a self-referring entity, an attribute cut off midway, and an empty
    // file.
    const char* unreadable[] = {
        "this is not XML",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&a;\">]><KNOWNPLUGINS>&a;</KNOWNPLUGINS>",
        "<KNOWNPLUGINS><PLUGIN name=\"unterminated",
        "",
    };

    for (auto* text : unreadable)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (db.knownPluginsFile.replaceWithText (text));
        db.loadKnownPlugins();
        // Each failed load must keep the one entry and leave the disabled set alone.
        ASSERT_EQ (db.knownList.getNumTypes(), 1) << "an unreadable file leaves the list as it was";
        EXPECT_TRUE (db.isDisabled (makeEffectDescription ("Kept")));
    }

    // Deep nesting is refused rather than exhausting the stack.
    ASSERT_TRUE (db.knownPluginsFile.replaceWithText ("<KNOWNPLUGINS>" + juce::String::repeatedString ("<a>", 200000) + "</KNOWNPLUGINS>"));
    // 200000 nested elements: the load must refuse this and keep the one entry.
    db.loadKnownPlugins();
    EXPECT_EQ (db.knownList.getNumTypes(), 1);

    // Another root element: the framework's reader empties the list.
    ASSERT_TRUE (db.knownPluginsFile.replaceWithText ("<OTHER/>"));
    // Well-formed XML with another root reaches the framework's reader, which clears the list: 0
    // types.
    db.loadKnownPlugins();
    EXPECT_EQ (db.knownList.getNumTypes(), 0);

    // Key-set files with binary junk load without harm.
    juce::MemoryBlock junk;
    // A fixed seed gives the same 4096 bytes on every run.
    juce::Random random (7);
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        junk.append (&byte, 1);
    }
    ASSERT_TRUE (db.disabledFile.replaceWithData (junk.getData(), junk.getSize()));
    db.loadLists();
    EXPECT_FALSE (db.isDisabled (makeEffectDescription ("Kept")));
    EXPECT_EQ (db.getUserTouchedKeys().size(), 1u);
}
