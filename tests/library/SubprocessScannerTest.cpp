// The scanner runner against stand-in scanner programs and the real one.
#include "library/PluginFolders.h"
#include "library/SubprocessScanner.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vellmox::test;

namespace
{
// A plug-in module file in a bundle layout of its own, optionally with a scanner program in
// the bundle's Resources folder and/or beside the module.
struct ModuleLayout
{
    // Members initialise in declaration order, root before module, so the module's path can be
    // built inside the fresh temp folder made from the prefix.
    explicit ModuleLayout (const juce::String& prefix)
        : root (makeTempFolder (prefix)),
          module (bundleModuleFile (root.getChildFile ("Host.vst3")))
    {
        // The module's folder is created first because the file cannot be created in a folder that
        // does not exist; the module stays an empty file, and only its location matters here.
        module.getParentDirectory().createDirectory();
        module.create();
    }

    // The Resources folder sits beside the module's folder, and is the first place
    // findScannerProgram looks; besideScanner is the second, in the module's own folder.
    juce::File resourcesScanner() const { return module.getParentDirectory().getSiblingFile ("Resources").getChildFile (scannerProgramFileName()); }
    juce::File besideScanner() const { return module.getSiblingFile (scannerProgramFileName()); }

    juce::File root, module;
};

// Everything one findPluginTypesFor call reported: the code and names passed to onResult, how
// often each callback fired, and the wall time in seconds.
struct RunResult
{
    juce::String code;
    juce::StringArray names;
    int resultCalls = 0;
    int emptyCalls = 0;
    double seconds = 0;
};

// Each call replaces both callbacks on the scanner, runs one VST3 scan of file, and checks that
// onResult fired exactly once and that its array and the found array agree in size.
RunResult runOnce (SubprocessScanner& scanner, const juce::String& file)
{
    RunResult result;
    // The check inside fails if onResult was already counted, which fixes the order of the two
    // callbacks.
    scanner.onEmptyOutput = [&] (const juce::String& f)
    {
        EXPECT_EQ (f, file);
        ++result.emptyCalls;
        EXPECT_EQ (result.resultCalls, 0) << "onEmptyOutput comes first";
    };
    scanner.onResult = [&] (const juce::String& f, const juce::String& code, const juce::OwnedArray<juce::PluginDescription>& found)
    {
        EXPECT_EQ (f, file);
        ++result.resultCalls;
        result.code = code;

        for (auto* d : found)
            result.names.add (d->name);
    };

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The counter gives milliseconds as a double, so 1500.0 ms becomes 1.5 seconds after the
    // division.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, file));
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_EQ (result.resultCalls, 1);
    EXPECT_EQ (result.names.size(), found.size());
    return result;
}

class RunnerWithStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installProgram (standInScanner(), layout.resourcesScanner());
        scanner.moduleFile = layout.module;
    }

    ModuleLayout layout { "runner" };
    SubprocessScanner scanner;
};
} // namespace

TEST_F (RunnerWithStandIn, JudgesTheOutput)
{
    struct Case
    {
        const char* mode;
        const char* code;
        int descriptions;
        bool emptyOutput;
    };

    const Case cases[] = {
        { "ok-empty", "OK", 0, false },        // an empty PLUGINS document
        { "mixed", "OK", 1, false },           // one valid, one invalid child
        { "nothing", "EMPTY", 0, true },
        { "crash", "EMPTY", 0, true },
        { "garbage", "BAD_OUTPUT", 0, false },
        { "lowercase", "BAD_OUTPUT", 0, false },
        { "doctype", "BAD_OUTPUT", 0, false }, // refused, not expanded
    };

    // The same scanner object runs every mode in turn, so one run must leave nothing behind that
    // changes the next; SCOPED_TRACE tags any failure with its mode.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        const auto result = runOnce (scanner, layout.root.getChildFile (c.mode).getFullPathName());
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.names.size(), c.descriptions);
        EXPECT_EQ (result.emptyCalls, c.emptyOutput ? 1 : 0);
    }

    // After all cases no child process may be left unreaped.
    EXPECT_FALSE (hasChildProcesses()) << "every scanner program is reaped";
}

TEST_F (RunnerWithStandIn, PassesTheProtocolArguments)
{
    // The path has non-ASCII letters and a space, so any mangling of the argument on its way to
    // the program would show.
    const auto file = layout.root.getChildFile ("Ünïcødé folder/echo").getFullPathName();
    const auto result = runOnce (scanner, file);
    ASSERT_EQ (result.code, "OK");
    ASSERT_EQ (result.names.size(), 1);
    EXPECT_EQ (result.names[0], "VST3"); // the format's name, then the file unchanged
}

TEST_F (RunnerWithStandIn, WatchdogEndsAHangingProgram)
{
    // With a 1.5 s limit each case must last at least 1.4 s, proving the watchdog waited, and less
    // than 10 s, proving it fired.
    scanner.timeoutMs = 1500;

    struct Case
    {
        const char* mode;
        const char* code;
        int descriptions;
    };

    // Output written before the kill is still judged: none gives EMPTY, a partial document
    // BAD_OUTPUT, a whole one OK; only EMPTY fires onEmptyOutput.
    const Case cases[] = {
        { "hang", "EMPTY", 0 },
        { "hang-partial", "BAD_OUTPUT", 0 },
        { "hang-after-output", "OK", 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        const auto result = runOnce (scanner, layout.root.getChildFile (c.mode).getFullPathName());
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.names.size(), c.descriptions);
        EXPECT_EQ (result.emptyCalls, juce::String (c.code) == "EMPTY" ? 1 : 0);
        EXPECT_GE (result.seconds, 1.4);
        EXPECT_LT (result.seconds, 10.0);
    }

    EXPECT_FALSE (hasChildProcesses());
}

TEST_F (RunnerWithStandIn, HelperHoldingThePipeNeitherBlocksNorSurvives)
{
    // The limit lies well above the 10 s bound checked below, so finishing in time shows the run
    // ended with the program and not through the watchdog.
    scanner.timeoutMs = 20000;
    const auto result = runOnce (scanner, layout.root.getChildFile ("grandchild").getFullPathName());
    ASSERT_EQ (result.code, "OK");
    ASSERT_EQ (result.names.size(), 1);
    EXPECT_LT (result.seconds, 10.0) << "the run ends with the program, not with its helper";

    const int helper = result.names[0].getIntValue();
    ASSERT_GT (helper, 0);
    // processHasEnded counts a zombie as ended, so the helper only has to be killed within the 3
    // s.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return processHasEnded (helper); }, 3000)) << "the helper in the program's group is killed";
}

TEST_F (RunnerWithStandIn, ConcurrentRunsInheritNoDescriptors)
{
    scanner.timeoutMs = 3000;
    // Atomic because the three hanger threads increment it from their own onResult callbacks.
    std::atomic<int> hung { 0 };
    std::vector<std::thread> hangers;

    // Three runs hold their pipes open while the fourth starts.

    for (int i = 0; i < 3; ++i)
    {
        // Each thread uses its own SubprocessScanner on the same module and runs the "hang" mode
        // with a 1.5 s limit, so its pipes stay open for about that long.
        hangers.emplace_back ([&]
        {
            SubprocessScanner other;
            other.moduleFile = layout.module;
            other.timeoutMs = 1500;
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            other.onResult = [&] (const juce::String&, const juce::String& code, const juce::OwnedArray<juce::PluginDescription>&)
            {
                if (code == "EMPTY")
                    ++hung;
            };
            other.findPluginTypesFor (format, found, layout.root.getChildFile ("hang").getFullPathName());
        });
    }

    juce::Thread::sleep (300);
    const auto result = runOnce (scanner, layout.root.getChildFile ("fds").getFullPathName());

    // Joining first means each hanger has ended through its limit, so hung holds its final count
    // when checked.
    for (auto& t : hangers)
        t.join();

    ASSERT_EQ (result.code, "OK");
    ASSERT_EQ (result.names.size(), 1);
    EXPECT_EQ (result.names[0], "0") << "a scanner program sees no pipe of its siblings";
    EXPECT_EQ (hung.load(), 3);
    EXPECT_FALSE (hasChildProcesses());
}

TEST_F (RunnerWithStandIn, CancelKillsRunningPrograms)
{
    // With a 30 s limit the run can only end inside 5 s by the cancel.
    scanner.timeoutMs = 30000;
    RunResult result;
    // findPluginTypesFor blocks until the program ends, so the run goes on its own thread and
    // result is read only after the join.
    std::thread runner ([&] { result = runOnce (scanner, layout.root.getChildFile ("hang").getFullPathName()); });

    juce::Thread::sleep (300);
    scanner.cancelRunning();
    runner.join();

    EXPECT_EQ (result.code, "CANCELLED");
    EXPECT_EQ (result.emptyCalls, 0) << "a cancelled run is no crash";
    EXPECT_LT (result.seconds, 5.0);

    // Runs after the cancel end at once as well.
    const auto later = runOnce (scanner, layout.root.getChildFile ("hang").getFullPathName());
    // The cancel stays in force on this scanner object, so a new run on it does not start a
    // program that must be waited for.
    EXPECT_EQ (later.code, "CANCELLED");
    EXPECT_FALSE (hasChildProcesses());
}

// A program that writes without end, or leaves a writer behind in a session of its own, which
// the group kill does not reach, is one whose output never ends: the run ends "EMPTY", as for
// a program that printed nothing, and the output kept stays bounded.
TEST_F (RunnerWithStandIn, OutputThatNeverEndsIsEmpty)
{
    // guard.stop is called before its time and memory verdicts are read, once per mode.
    StandInProcesses processes;
    std::vector<const char*> modes { "endless-output" };

    // The session mode is added only where helpersCanLeaveTheGroup holds; on Linux it always does.
    if (helpersCanLeaveTheGroup())
        modes.push_back ("setsid-writer-exit");

    for (auto mode : modes)
    {
        SCOPED_TRACE (mode);
        // The 20000 passed here bounds how long the run may take before the guard counts its time
        // as exceeded.
        RunawayGuard guard (processes, runawayMemoryLimit, 20000);
        const auto result = runOnce (scanner, layout.root.getChildFile (mode).getFullPathName());
        guard.stop();

        EXPECT_FALSE (guard.timeExceeded()) << "the read ended by itself";
        EXPECT_FALSE (guard.memoryExceeded()) << "grew by " << guard.peakGrowthBytes() << " bytes";
        EXPECT_EQ (result.code, "EMPTY");
        EXPECT_EQ (result.emptyCalls, 1);
        EXPECT_TRUE (result.names.isEmpty());
    }

    EXPECT_FALSE (hasChildProcesses());
}

// A cancel ends the run even while a writer in a session of its own keeps the pipe busy.
TEST_F (RunnerWithStandIn, CancelReturnsWhileASessionWriterHoldsThePipe)
{
    if (! helpersCanLeaveTheGroup())
        GTEST_SKIP() << "no process can leave the runner's job here";

    StandInProcesses processes;
    RunawayGuard guard (processes, runawayMemoryLimit, 20000);
    RunResult result;
    std::thread runner ([&] { result = runOnce (scanner, layout.root.getChildFile ("setsid-writer-hang").getFullPathName()); });

    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! processes.running().empty(); }, 10000)) << "the writer started";
    scanner.cancelRunning();
    runner.join();
    guard.stop();

    EXPECT_FALSE (guard.timeExceeded()) << "the cancelled run returned by itself";
    EXPECT_FALSE (guard.memoryExceeded()) << "grew by " << guard.peakGrowthBytes() << " bytes";
    EXPECT_EQ (result.code, "CANCELLED");
    EXPECT_EQ (result.emptyCalls, 0) << "a cancelled run is no crash";
    EXPECT_FALSE (hasChildProcesses());
}

TEST (Runner, FindsTheScannerProgram)
{
    // A bare module with no program nearby gives an empty File.
    ModuleLayout layout ("find");
    EXPECT_EQ (findScannerProgram (layout.module), juce::File()) << "neither place holds one";

    installProgram (standInScanner(), layout.besideScanner());
    EXPECT_EQ (findScannerProgram (layout.module), layout.besideScanner());

    installProgram (standInScanner(), layout.resourcesScanner());
    EXPECT_EQ (findScannerProgram (layout.module), layout.resourcesScanner()) << "Resources comes first";

    // A folder of that name is no program.
    ModuleLayout folderOnly ("find-folder");
    // A directory at the Resources program's path only proves a name exists; it must be a file to
    // be found.
    folderOnly.resourcesScanner().createDirectory();
    EXPECT_EQ (findScannerProgram (folderOnly.module), juce::File());

    // Inside the product's bundle the real scanner is found.
    EXPECT_TRUE (findScannerProgram (productModuleFile()).existsAsFile());
    // On Linux this asks the kernel through access with X_OK, so the bundle copy must keep its
    // execute bit.
    EXPECT_TRUE (isExecutableProgram (findScannerProgram (productModuleFile()))) << "it stays executable";
}

TEST (Runner, StartFailuresAndMissingProgram)
{
    ModuleLayout layout ("start");
    SubprocessScanner scanner;
    scanner.moduleFile = layout.module;
    const auto file = layout.root.getChildFile ("ok-empty").getFullPathName();

    // With neither place holding a program, the run returns NO_HELPER.
    auto missing = runOnce (scanner, file);
    EXPECT_EQ (missing.code, "NO_HELPER");
    EXPECT_LT (missing.seconds, 0.1) << "nothing is started or waited for";

    // Resources holds a file that cannot be executed: it is used (first place) and fails.
    installProgram (standInScanner(), layout.besideScanner());
    ASSERT_TRUE (layout.resourcesScanner().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (layout.resourcesScanner().replaceWithText ("not a program\n"));

    // A text file fails both without execute permission and with it, and neither failure counts as
    // empty output.
    for (bool executable : { false, true })
    {
        SCOPED_TRACE (executable ? "executable text file" : "no execute permission");
        if (executable)
            makeExecutable (layout.resourcesScanner());
        else
            makeUnexecutable (layout.resourcesScanner());

        const auto failed = runOnce (scanner, file);
        EXPECT_EQ (failed.code, "START_FAILED");
        EXPECT_EQ (failed.emptyCalls, 0);
        EXPECT_GE (failed.seconds, 0.14) << "three attempts, 50 ms apart";
    }

    // Without it the program beside the module is used.
    layout.resourcesScanner().deleteFile();
    EXPECT_EQ (runOnce (scanner, file).code, "OK");
    EXPECT_FALSE (hasChildProcesses());
}

TEST (Runner, RealScannerDescribesFixtures)
{
    SubprocessScanner scanner;
    // The product's own module file, so the real scanner next to it runs the fixture bundles.
    scanner.moduleFile = productModuleFile();

    const auto multi = runOnce (scanner, scannedFile (fixtureBundle ("VxMulti")).getFullPathName());
    EXPECT_EQ (multi.code, "OK");
    EXPECT_EQ (multi.names, juce::StringArray ({ "VxMulti Alpha", "VxMulti Beta" }));

    const auto chatty = runOnce (scanner, scannedFile (fixtureBundle ("VxChatty")).getFullPathName());
    EXPECT_EQ (chatty.code, "OK") << "what the plug-in prints does not spoil the document";
    EXPECT_EQ (chatty.names, juce::StringArray ({ "VxChatty" }));

    const auto crash = runOnce (scanner, scannedFile (fixtureBundle ("VxCrashOnLoad")).getFullPathName());
    EXPECT_EQ (crash.code, "EMPTY");
    EXPECT_EQ (crash.emptyCalls, 1);

    // A 1 s limit ends VxHangOnLoad's run through the watchdog, which, like a crash, yields EMPTY.
    scanner.timeoutMs = 1000;
    const auto hang = runOnce (scanner, scannedFile (fixtureBundle ("VxHangOnLoad")).getFullPathName());
    EXPECT_EQ (hang.code, "EMPTY");
    EXPECT_FALSE (hasChildProcesses());
}
