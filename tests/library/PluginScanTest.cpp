// Whole scans with the real VellmoxScanner over temporary plug-in folders.
#include "library/PluginFolders.h"
#include "library/PluginScan.h"
#include "tests/common/DiskEntries.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace vellmox::test;

namespace
{
// Checks that every line ends in CR LF, then splits on LF alone. Each line except the last
// therefore keeps its trailing CR, which is why expected lines end in "\r" while the final line
// does not.
juce::StringArray logLines (const PluginScanDatabase& db)
{
    const auto text = db.scanLogFile.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";
    return juce::StringArray::fromTokens (text.upToLastOccurrenceOf ("\r\n", false, false), "\n", "") ;
}

// The lines between the two rules, in any order.
juce::StringArray resultLines (const juce::StringArray& lines)
{
    // The result lines lie between the first two rules of 40 dashes. The rules are matched with
    // their CR, since logLines leaves it on.
    const juce::String rule = juce::String::repeatedString ("-", 40);
    juce::StringArray result;
    const int first = lines.indexOf (rule + "\r");
    const int last = lines.indexOf (rule + "\r", false, first + 1);
    EXPECT_GE (first, 0);
    EXPECT_GT (last, first);

    for (int i = first + 1; i < last; ++i)
        result.add (lines[i].trimCharactersAtEnd ("\r"));

    // Results are logged as runs finish, so both sides are sorted case-sensitively before they are
    // compared.
    result.sort (false);
    return result;
}

// "name @ file" of every known plug-in, sorted.
juce::StringArray knownNames (const PluginScanDatabase& db)
{
    juce::StringArray names;
    for (auto& d : db.knownList.getTypes())
        names.add (d.name + " @ " + d.fileOrIdentifier);
    names.sort (false);
    return names;
}

// The crash list's text for these plug-in entries' scanned files: each with its modification
// time, in path order.
juce::String crashListText (std::initializer_list<juce::File> files)
{
    // The std::set puts the paths in the same order as the crash file. Times are read from disk
    // when this helper is called.
    juce::String text;
    std::set<juce::String> paths;
    for (auto& file : files)
        paths.insert (scannedFile (file).getFullPathName());
    for (auto& path : paths)
        text << path << "\t" << juce::String (juce::File (path).getLastModificationTime().toMilliseconds()) << "\r\n";
    return text;
}

bool sameCounters (const ScanCounters& a, const ScanCounters& b)
{
    // Compares all eight counters; countersText prints only the five that make up the log's
    // counter line.
    return a.enumerated == b.enumerated && a.succeeded == b.succeeded && a.skipped == b.skipped && a.empty == b.empty
        && a.startFailed == b.startFailed && a.types == b.types && a.instruments == b.instruments && a.effects == b.effects;
}

juce::String countersText (const ScanCounters& c)
{
    return "enumerated=" + juce::String (c.enumerated) + " succeeded=" + juce::String (c.succeeded)
         + " skipped=" + juce::String (c.skipped) + " empty=" + juce::String (c.empty)
         + " startFailed=" + juce::String (c.startFailed);
}

class Scan : public ::testing::Test
{
protected:
    // Removing the library folder means each test starts with no saved lists. Only VST3 is
    // registered, and the search path is just this test's plug-ins folder.
    void SetUp() override
    {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox").deleteRecursively();
        manager.addFormat (new juce::VST3PluginFormat());
        db.moduleFile = productModuleFile();
        db.searchPathOverride = juce::FileSearchPath (plugins.getFullPathName());
    }

    // Runs one scan on a scan thread and waits for it to be done.
    std::shared_ptr<PluginScanState> scan()
    {
        // The state is shared with the scan thread, which sets done and progress.
        auto state = std::make_shared<PluginScanState>();
        ScanThread thread (db, state);
        EXPECT_TRUE (thread.startThread (juce::Thread::Priority::low));
        // Runs the message loop for up to 120 s until done is set, then expects the thread to end.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return state->done.load(); }, 120000));
        EXPECT_TRUE (thread.waitForThreadToExit (10000));
        return state;
    }

    // manager is declared before db, so it is built first; db's initializer takes it.
    juce::AudioPluginFormatManager manager;
    PluginScanDatabase db { manager };
    juce::File plugins = makeTempFolder ("plugins");
};
} // namespace

// Every plug-in here ends by itself: the scanner runs with the product's own time-out.
TEST_F (Scan, ScansEveryKindOfPluginFile)
{
    // synth goes two folders deep to check that the scan searches subfolders.
    const auto effect = installBundle (fixtureBundle ("VxTestEffect"), plugins);
    const auto synth = installBundle (fixtureBundle ("VxSynth"), plugins.getChildFile ("nested/deeper"));
    const auto multi = installBundle (fixtureBundle ("VxMulti"), plugins);
    const auto crash = installBundle (fixtureBundle ("VxCrashOnLoad"), plugins);
    const auto chatty = installBundle (fixtureBundle ("VxChatty"), plugins);
    // One bundle is copied from a fixture and one is an empty folder; both are enumerated.
    const auto emptySo = plugins.getChildFile ("VxEmptySo.vst3");
    ASSERT_TRUE (libraryFixture ("VxEmptySo.vst3").copyDirectoryTo (emptySo));
    const auto noContents = plugins.getChildFile ("VxNoContents.vst3");
    ASSERT_TRUE (noContents.createDirectory().wasOk());
    const auto unicode = installBundle (libraryFixture (juce::String::fromUTF8 ("Plüg-ins Ünïcødé/VxTëst Éffect.vst3")),
                                        plugins.getChildFile (juce::String::fromUTF8 ("Ünïcødé")));

    // A scan starts from an empty list; the crash list was cleared before it, as the browser does.
    db.knownList.addType (describeFixture ("VxQuad"));
    // VxQuad is never installed in the plug-ins folder, so its absence afterwards shows that the
    // scan replaced the known list.
    db.clearCrashList();

    const auto state = scan();
    EXPECT_EQ (state->progress.load(), 1.0);
    EXPECT_TRUE (state->currentFile.isEmpty());

    ScanCounters expected;
    // Eight bundles were placed: succeeded 7 + empty 1 = 8. Types 6 = effect 1 + synth 1 + multi 2
    // + chatty 1 + unicode 1. Of these, 2 are instruments (synth and one of multi's) and 4 are
    // effects.
    expected.enumerated = 8;
    expected.succeeded = 7; // effect, synth, multi, chatty, unicode, and the two broken bundles with nothing in them
    expected.empty = 1;     // crash
    expected.types = 6;
    expected.instruments = 2;
    expected.effects = 4;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);

    EXPECT_EQ (knownNames (db), juce::StringArray (juce::Array<juce::String> { "VxChatty @ " + scannedFile (chatty).getFullPathName(),
                                           "VxMulti Alpha @ " + scannedFile (multi).getFullPathName(),
                                           "VxMulti Beta @ " + scannedFile (multi).getFullPathName(),
                                           "VxSynth @ " + scannedFile (synth).getFullPathName(),
                                           "VxTestEffect @ " + scannedFile (effect).getFullPathName(),
                                           "VxTestEffect @ " + scannedFile (unicode).getFullPathName() }));

    const auto lines = logLines (db);
    // The first line is a title followed by a timestamp. The pattern asks for the day, a
    // three-letter month, a four-digit year, and a 12-hour time ending in am or pm.
    EXPECT_TRUE (lines[0].startsWith (juce::String::fromUTF8 ("Vellmox scan log \xe2\x80\x94 ")));
    EXPECT_TRUE (std::regex_match (lines[0].fromFirstOccurrenceOf (juce::String::fromUTF8 ("\xe2\x80\x94 "), false, false).trimEnd().toStdString(),
                                   std::regex ("[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}(am|pm)")))
        << lines[0];
    EXPECT_EQ (lines[1], "product: FX\r");
    // All three format flags are on, so the log lists all three names.
    EXPECT_EQ (lines[2], "formats: VST3 AU CLAP\r");
    EXPECT_FALSE (lines.contains ("(scan cancelled)\r"));
    // The counter line keeps its CR. The totals line is last, and logLines cut off its CR LF.
    EXPECT_EQ (lines[lines.size() - 2], countersText (expected) + "\r");
    EXPECT_EQ (lines[lines.size() - 1], "types=6 instruments=2 effects=4");

    // "OK(t types, f fx)" gives each file's type count and how many of those types are effects.
    juce::StringArray expectedLines { "OK(1 types, 1 fx)\t" + scannedFile (effect).getFullPathName(),
                                      "OK(1 types, 0 fx)\t" + scannedFile (synth).getFullPathName(),
                                      "OK(2 types, 1 fx)\t" + scannedFile (multi).getFullPathName(),
                                      "EMPTY\t" + scannedFile (crash).getFullPathName(),
                                      "OK(1 types, 1 fx)\t" + scannedFile (chatty).getFullPathName(),
                                      "OK(0 types, 0 fx)\t" + scannedFile (emptySo).getFullPathName(),
                                      "OK(0 types, 0 fx)\t" + scannedFile (noContents).getFullPathName(),
                                      "OK(1 types, 1 fx)\t" + scannedFile (unicode).getFullPathName() };
    expectedLines.sort (false);
    EXPECT_EQ (resultLines (lines), expectedLines);

    // The crash list names the file that printed nothing.
    EXPECT_EQ (db.crashFile.loadFileAsString(), crashListText ({ crash }));

    // The known list goes to disk and comes back.
    db.saveKnownPlugins();
    PluginScanDatabase again (manager);
    again.loadKnownPlugins();
    // The six types come back from the saved XML.
    EXPECT_EQ (again.knownList.getNumTypes(), 6);

    // No scanner process may outlive the scan.
    EXPECT_FALSE (hasChildProcesses());
}

TEST_F (Scan, NothingToScan)
{
    // Only VST3 is on, and the plug-ins folder is empty.
    db.scanAu = db.scanClap = false;
    db.knownList.addType (describeFixture ("VxQuad"));

    const auto state = scan();
    EXPECT_EQ (state->progress.load(), 1.0);
    EXPECT_TRUE (state->currentFile.isEmpty());
    // The known list is emptied even when nothing is found.
    EXPECT_TRUE (db.isKnownListEmpty());
    EXPECT_TRUE (sameCounters (db.lastScan, {}));
    // With nothing to scan, not even an empty crash file is written.
    EXPECT_FALSE (db.crashFile.exists()) << "no jobs, no crash list";

    const auto lines = logLines (db);
    // Each enabled format's name is followed by a space, hence the space before the CR.
    EXPECT_EQ (lines[2], "formats: VST3 \r");
    EXPECT_FALSE (lines.contains ("(scan cancelled)\r"));
    EXPECT_TRUE (resultLines (lines).isEmpty());
    EXPECT_EQ (lines[lines.size() - 2], "enumerated=0 succeeded=0 skipped=0 empty=0 startFailed=0\r");

    // Without the VST3 flag nothing is listed, whatever the folders hold.
    installBundle (fixtureBundle ("VxTestEffect"), plugins);
    // Even with a bundle now present, turning VST3 off lists nothing, and the formats line is left
    // with no names.
    db.scanVst3 = false;
    scan();
    EXPECT_EQ (db.lastScan.enumerated, 0);
    EXPECT_EQ (logLines (db)[2], "formats: \r");
}

TEST_F (Scan, MissingScannerProgram)
{
    // The module file sits in a bundle with no scanner program beside it.
    const auto module = bundleModuleFile (makeTempFolder ("bare").getChildFile ("Bare.vst3"));
    db.moduleFile = module;
    juce::StringArray expected;

    // Three copies of one bundle under different names, each expected as a NO_HELPER line.
    for (auto name : { "One", "Two", "Three" })
        expected.add ("NO_HELPER\t" + scannedFile (installBundle (fixtureBundle ("VxMono"), plugins, name)).getFullPathName());

    scan();
    expected.sort (false);
    EXPECT_EQ (resultLines (logLines (db)), expected);
    // These count as start failures, never as crashes, so the crash list stays empty.
    EXPECT_EQ (db.lastScan.startFailed, 3);
    EXPECT_EQ (db.lastScan.succeeded, 0);
    EXPECT_EQ (db.lastScan.skipped, 0);
    EXPECT_TRUE (db.getCrashedFiles().empty());
    EXPECT_EQ (db.crashFile.getSize(), 0);
}

// A folder named twice in the search path, or reached again through a link, is searched once.
TEST_F (Scan, SameFolderListedTwiceIsScannedOnce)
{
    installBundle (fixtureBundle ("VxSynth"), plugins);
    // The same folder is added twice; the scan must enumerate the bundle once.
    juce::FileSearchPath twice;
    twice.add (plugins);
    twice.add (plugins);
    db.searchPathOverride = twice;

    scan();
    EXPECT_EQ (db.lastScan.enumerated, 1);
    EXPECT_EQ (db.lastScan.succeeded, 1);
    EXPECT_EQ (db.lastScan.types, 1);
    EXPECT_EQ (db.lastScan.instruments, 1);
    EXPECT_EQ (db.knownList.getNumTypes(), 1);
}

// A plug-in folder as users have them: plug-ins that crash, chatter, or crash while they are
// unloaded, names from other systems that are not UTF-8 (where names are bytes), links to
// bundles elsewhere and link loops. Each plug-in is listed once and the host's process lives on.
TEST_F (Scan, MessyFolderListsEachPluginOnce)
{
    const auto effect = installBundle (fixtureBundle ("VxTestEffect"), plugins);
    const auto chatty = installBundle (fixtureBundle ("VxChatty"), plugins);
    const auto unload = installBundle (fixtureBundle ("VxCrashOnUnload"), plugins.getChildFile ("sub"));
    const auto crash = installBundle (fixtureBundle ("VxCrashOnLoad"), plugins);

    // Latin-1 names: a folder "Caf\xe9" holding a bundle, and a bundle of its own.
    if (folderNamesAreBytes())
    {
        // The bundles are installed elsewhere first, then moved under raw byte names.
        const auto staging = makeTempFolder ("staging");
        const auto pluginsPath = plugins.getFullPathName().toStdString();
        ASSERT_TRUE (makeRawFolder (pluginsPath + "/Caf\xe9"));
        ASSERT_TRUE (renameRaw (installBundle (fixtureBundle ("VxQuad"), staging), pluginsPath + "/Caf\xe9/VxQuad.vst3"));
        ASSERT_TRUE (renameRaw (installBundle (fixtureBundle ("VxWide"), staging), pluginsPath + "/Wide\xc0.vst3"));
    }

    // Links: to a bundle elsewhere (listed), to one already listed (not again), and loops.
    const auto elsewhere = installBundle (fixtureBundle ("VxMono"), makeTempFolder ("elsewhere"));
    // A link in the plug-ins folder to a bundle elsewhere; the scan lists VxMono at this link's
    // path.
    const auto linked = plugins.getChildFile ("VxMono.vst3");
    // They go when the test ends: under Wine the removal of the run's home would follow them.
    struct Links
    {
        // Each link is removed with removeTree and must be gone when the test ends.
        ~Links()
        {
            for (auto& link : made)
            {
                removeTree (link);
                EXPECT_FALSE (entryExists (link)) << link.getFullPathName();
            }
        }

        std::vector<juce::File> made;
    } links { { linked, plugins.getChildFile ("sub/Again.vst3"), plugins.getChildFile ("loop"),
                plugins.getChildFile ("sub/deeper"), plugins.getChildFile ("sub/up") } };
    makeLink (elsewhere.getFullPathName(), linked);
    makeLink (effect.getFullPathName(), plugins.getChildFile ("sub/Again.vst3"));
    // "loop" points back at the plug-ins folder; "sub/deeper" points at its own parent and
    // "sub/up" at the root, so a scan that followed links naively would never end.
    makeLink (plugins.getFullPathName(), plugins.getChildFile ("loop"));
    makeLink (plugins.getChildFile ("sub").getFullPathName(), plugins.getChildFile ("sub/deeper"));
    makeLink (plugins.getFullPathName(), plugins.getChildFile ("sub/up"));
    // Stops the test if making any link failed fatally.
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    scan();

    ScanCounters expected;
    // Five files: effect, chatty, unload, crash and the linked one. The counts are the same
    // whether or not the raw-named bundles were made, so those add nothing. Again.vst3 does not
    // list effect a second time.
    expected.enumerated = 5;
    expected.succeeded = 4; // effect, chatty, the one that crashes at unload, the linked one
    expected.empty = 1;     // crash
    expected.types = 4;
    expected.effects = 4;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);

    EXPECT_EQ (knownNames (db), juce::StringArray (juce::Array<juce::String> { "VxChatty @ " + scannedFile (chatty).getFullPathName(),
                                           "VxCrashOnUnload @ " + scannedFile (unload).getFullPathName(),
                                           "VxMono @ " + scannedFile (linked).getFullPathName(),
                                           "VxTestEffect @ " + scannedFile (effect).getFullPathName() }));

    juce::StringArray expectedLines { "OK(1 types, 1 fx)\t" + scannedFile (effect).getFullPathName(),
                                      "OK(1 types, 1 fx)\t" + scannedFile (chatty).getFullPathName(),
                                      "OK(1 types, 1 fx)\t" + scannedFile (unload).getFullPathName(),
                                      "OK(1 types, 1 fx)\t" + scannedFile (linked).getFullPathName(),
                                      "EMPTY\t" + scannedFile (crash).getFullPathName() };
    expectedLines.sort (false);
    EXPECT_EQ (resultLines (logLines (db)), expectedLines) << resultLines (logLines (db)).joinIntoString ("\n");
    EXPECT_FALSE (hasChildProcesses());
}

// A plug-in that never finishes loading: its scanner is ended at the time-out, the host goes on,
// and the file counts as one that printed nothing.
TEST_F (Scan, HangingPluginIsEndedAtTheTimeOut)
{
    // A one-second time-out keeps the hang short.
    db.scannerTimeoutMs = 1000;
    const auto hang = installBundle (fixtureBundle ("VxHangOnLoad"), plugins);

    const auto state = scan();
    EXPECT_EQ (state->progress.load(), 1.0);

    ScanCounters expected;
    expected.enumerated = 1;
    expected.empty = 1;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);
    EXPECT_EQ (resultLines (logLines (db)), juce::StringArray ("EMPTY\t" + scannedFile (hang).getFullPathName()));
    EXPECT_TRUE (db.knownList.getTypes().isEmpty());
    // The hung file goes into the crash list, as a file that printed nothing does.
    EXPECT_EQ (db.crashFile.loadFileAsString(), crashListText ({ hang }));
    EXPECT_FALSE (hasChildProcesses());
}

TEST_F (Scan, CancelEndsRunningScannersAtOnce)
{
    // Six hanging plug-ins: four run, two wait; the watchdog alone would take 30 seconds.
    for (int i = 1; i <= 6; ++i)
        installBundle (fixtureBundle ("VxHangOnLoad"), plugins, "Hang" + juce::String (i));

    auto state = std::make_shared<PluginScanState>();
    ScanThread thread (db, state);
    ASSERT_TRUE (thread.startThread (juce::Thread::Priority::low));
    // Gives the scanners time to start before the cancel.
    juce::Thread::sleep (700);
    EXPECT_FALSE (state->done.load());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state->done.load(); }, 10000));
    // The cancel must finish well before the watchdog would.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
    EXPECT_TRUE (thread.waitForThreadToExit (5000));

    const auto lines = logLines (db);
    EXPECT_TRUE (lines.contains ("(scan cancelled)\r"));
    EXPECT_TRUE (resultLines (lines).isEmpty()) << "killed runs are neither crashes nor results";

    ScanCounters expected;
    expected.enumerated = 6;
    // All six were enumerated, but killed runs add no other counts and no crash entries.
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);
    EXPECT_TRUE (db.getCrashedFiles().empty());
    EXPECT_EQ (db.crashFile.getSize(), 0);
    // Progress still reaches 1.0 after a cancel.
    EXPECT_EQ (state->progress.load(), 1.0);
    EXPECT_FALSE (hasChildProcesses());
}

namespace
{
// A scan whose scanner program is the stand-in, which behaves as each bundle's name says
// ("<anything>@<mode>.vst3").
class StandInScan : public Scan
{
protected:
    void SetUp() override
    {
        Scan::SetUp();
        const auto host = makeTempFolder ("host");
        // An empty module file inside Host.vst3; the scanner program is installed in the same
        // bundle's Contents/Resources.
        db.moduleFile = bundleModuleFile (host.getChildFile ("Host.vst3"));
        ASSERT_TRUE (db.moduleFile.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (db.moduleFile.create().wasOk());
        scanner = host.getChildFile ("Host.vst3/Contents/Resources").getChildFile (scannerProgramFileName());
        installProgram (standInScanner(), scanner);
    }

    // Each bundle is an empty folder. The text after '@' in its name picks what the scanner
    // program does for it.
    juce::File bundle (const juce::String& name)
    {
        const auto folder = plugins.getChildFile (name + ".vst3");
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

    // Kept so that a test can make the program unexecutable later.
    juce::File scanner;
};
} // namespace

TEST_F (StandInScan, AtMostFourScannerProgramsRunAtOnce)
{
    // Asks for 16 workers; at most four scanner programs may still run at once.
    db.maxScanWorkers = 16;
    ASSERT_TRUE (plugins.getSiblingFile ("running").createDirectory().wasOk());

    for (int i = 0; i < 12; ++i)
        bundle (juce::String (i) + "@concurrent");

    scan();
    ASSERT_EQ (db.knownList.getNumTypes(), 12);
    int most = 0;

    // In this mode each found type's name is an integer, and the largest across all twelve runs is
    // checked.
    for (auto& d : db.knownList.getTypes())
        most = juce::jmax (most, d.name.getIntValue());

    EXPECT_LE (most, 4);
    // A largest value below 2 would mean the runs never overlapped.
    EXPECT_GE (most, 2) << "the runs overlap";
}

TEST_F (StandInScan, BadOutputAndStartFailuresAreCountedAndLogged)
{
    const auto bad = bundle ("1@garbage"), good = bundle ("2@mixed"), silent = bundle ("3@nothing");
    scan();

    ScanCounters expected;
    expected.enumerated = 3;
    expected.succeeded = 1;
    // Garbage output is logged as BAD_OUTPUT but counted as empty, together with the run that
    // printed nothing.
    expected.empty = 2; // what printed garbage and what printed nothing
    expected.types = 1;
    expected.effects = 1;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);

    juce::StringArray lines { "BAD_OUTPUT\t" + scannedFile (bad).getFullPathName(), "OK(1 types, 1 fx)\t" + scannedFile (good).getFullPathName(),
                              "EMPTY\t" + scannedFile (silent).getFullPathName() };
    lines.sort (false);
    EXPECT_EQ (resultLines (logLines (db)), lines);
    // Only the run that printed nothing is a crash; garbage output is not.
    EXPECT_EQ (db.getCrashedFiles().size(), 1u) << "only the silent one is a crash";
    EXPECT_EQ (db.getCrashedFiles().count (silent.getFullPathName()), 1u);

    // A scanner program that cannot be executed fails to start for every file.
    ASSERT_TRUE (makeUnexecutable (scanner));
    db.clearCrashList(); // as the browser does before a scan
    scan();
    // Reset so that only the start failures count.
    expected = {};
    expected.enumerated = 3;
    expected.startFailed = 3;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);
    lines = { "START_FAILED\t" + scannedFile (bad).getFullPathName(), "START_FAILED\t" + scannedFile (good).getFullPathName(),
              "START_FAILED\t" + scannedFile (silent).getFullPathName() };
    lines.sort (false);
    EXPECT_EQ (resultLines (logLines (db)), lines);
    // Start failures never enter the crash list.
    EXPECT_TRUE (db.getCrashedFiles().empty());
}

// Runs that finished before a cancel keep their log lines, counters and library entries.
TEST_F (StandInScan, CancelKeepsWhatFinishedRunsFound)
{
    const auto good = bundle ("a@mixed"), empty = bundle ("b@ok-empty");
    for (auto name : { "c@hang", "d@hang", "e@hang", "f@hang" })
        bundle (name);

    auto state = std::make_shared<PluginScanState>();
    ScanThread thread (db, state);
    ASSERT_TRUE (thread.startThread (juce::Thread::Priority::low));
    // Waits until two of the six files are done; the small tolerance allows for rounding in 2/6.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state->progress.load() >= 2.0 / 6.0 - 1.0e-9; }, 20000));
    juce::Thread::sleep (200);

    thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state->done.load(); }, 10000));
    EXPECT_TRUE (thread.waitForThreadToExit (5000));

    const auto lines = logLines (db);
    // The cancel marker follows the three header lines: title, product and formats.
    EXPECT_EQ (lines[3], "(scan cancelled)\r");
    juce::StringArray kept { "OK(1 types, 1 fx)\t" + scannedFile (good).getFullPathName(), "OK(0 types, 0 fx)\t" + scannedFile (empty).getFullPathName() };
    kept.sort (false);
    EXPECT_EQ (resultLines (lines), kept);

    ScanCounters expected;
    // All six were enumerated, but only the two finished runs count. The ok-empty run adds a
    // success with 0 types.
    expected.enumerated = 6;
    expected.succeeded = 2;
    expected.types = 1;
    expected.effects = 1;
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);
    ASSERT_EQ (db.knownList.getNumTypes(), 1);
    EXPECT_EQ (db.knownList.getTypes()[0].name, "Stand In");
    EXPECT_TRUE (db.getCrashedFiles().empty());
    EXPECT_FALSE (hasChildProcesses());
}

// Scanner programs whose output never ends (an endless writer, a writer left behind in a session
// of its own) count as files that printed nothing: both go into the crash list.
TEST_F (StandInScan, OutputThatNeverEndsGoesIntoTheCrashList)
{
    StandInProcesses processes;
    juce::Array<juce::File> files { bundle ("a@endless-output") };

    // The second bundle is added only where helper processes can leave the process group.
    if (helpersCanLeaveTheGroup())
        files.add (bundle ("b@setsid-writer-exit"));

    db.clearCrashList();

    // Watches the scanner processes' memory growth and the scan's time (60 s), so that output that
    // never ends cannot run away unnoticed.
    RunawayGuard guard (processes, runawayMemoryLimit, 60000);
    scan();
    // Stopped before the checks so that its readings cover only the scan.
    guard.stop();
    EXPECT_FALSE (guard.timeExceeded()) << "the scan ended by itself";
    EXPECT_FALSE (guard.memoryExceeded()) << "grew by " << guard.peakGrowthBytes() << " bytes";

    ScanCounters expected;
    expected.enumerated = files.size();
    expected.empty = files.size();
    EXPECT_TRUE (sameCounters (db.lastScan, expected)) << countersText (db.lastScan);
    juce::StringArray lines;
    juce::String crashList;

    for (auto& file : files)
    {
        lines.add ("EMPTY\t" + scannedFile (file).getFullPathName());
        // Here the crash entries name the bundle folders' own paths and modification times.
        crashList << file.getFullPathName() << "\t" << juce::String (file.getLastModificationTime().toMilliseconds()) << "\r\n";
    }

    lines.sort (false);
    EXPECT_EQ (resultLines (logLines (db)), lines);
    EXPECT_EQ (db.crashFile.loadFileAsString(), crashList);
    EXPECT_TRUE (db.knownList.getTypes().isEmpty());
    EXPECT_FALSE (hasChildProcesses());
}
