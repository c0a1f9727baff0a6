// The real VellmoxScanner program, run as a process on fixture plug-ins.
#include "base/SafeXml.h"
#include "library/ChildProcess.h"
#include "library/PluginFolders.h"
#include "tests/common/ScannerProgramRuns.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// The scanner is looked up inside the product's plug-in bundle, under Contents/Resources, with the
// platform-specific file name that scannerProgramFileName() supplies.
juce::File scannerProgram()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/Resources").getChildFile (scannerProgramFileName());
}

// The file of a fixture bundle that the scan hands to the scanner: the one the platform's
// framework loads.
juce::File fixturePluginFile (const juce::String& name)
{
    return loadablePluginFile (fixtureBundle (name));
}

// The result of one scanner run. exitCode stays -1 and output stays empty when the process could
// not be started, so a failed start also fails every expectation on the exit code.
struct Run
{
    juce::String output;
    int exitCode = -1;
};

Run runScanner (const juce::StringArray& arguments)
{
    // The program's own path goes first as argv[0], then the test's arguments in their given
    // order.
    juce::StringArray args { scannerProgram().getFullPathName() };
    args.addArray (arguments);

    ScannerChildProcess process;
    Run run;

    // A failed start is recorded as a test failure but still returns the default Run, so the
    // caller's checks run and report as well.
    if (! process.start (args))
    {
        ADD_FAILURE() << "could not start " << args[0];
        return run;
    }

    // All output is drained first, with 60000 passed as the read limit, and only then is the exit
    // code read.
    run.output = process.readAllProcessOutput (60000);
    run.exitCode = process.getExitCode();
    return run;
}

// The descriptions of a scanner document.
juce::OwnedArray<juce::PluginDescription> parse (const juce::String& output)
{
    juce::OwnedArray<juce::PluginDescription> result;
    // The document is parsed under the scanner-output limits. A null root or a root other than
    // PLUGINS records a failure and yields an empty array, so any size assertion that follows
    // fails too.
    auto root = vellmox::parseXmlSafely (output, vellmox::scannerOutputXmlLimits);

    if (root == nullptr || ! root->hasTagName ("PLUGINS"))
    {
        ADD_FAILURE() << "not a PLUGINS document: " << output;
        return result;
    }

    for (auto* child : root->getChildIterator())
    {
        // Each child element becomes one description. A child that fails to load is still added,
        // so the count is the number of elements rather than the number of successful loads.
        auto d = std::make_unique<juce::PluginDescription>();
        EXPECT_TRUE (d->loadFromXml (*child));
        result.add (d.release());
    }

    return result;
}

// Header, blank line, element; the line ends as they reach the pipe.
juce::String document (const juce::String& text)
{
    // Every "\n" is replaced by the line end the scanner writes, so expected text can be compared
    // byte for byte with what comes through the pipe.
    return text.replace ("\n", scannerDocumentLineEnd());
}

const juce::String emptyDocument = document ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PLUGINS/>\n");
} // namespace

TEST (ScannerProgram, WrongCommandLineWritesNothing)
{
    const auto file = fixturePluginFile ("VxTestEffect").getFullPathName();
    // The cases are: no arguments, a missing file, one extra argument, a flag in the wrong case,
    // and a flag with a suffix. Each must print nothing at all and still exit with 0.
    const juce::StringArray cases[] = {
        {},
        { "--plugin-scanner", "VST3" },
        { "--plugin-scanner", "VST3", file, "extra" },
        { "--Plugin-Scanner", "VST3", file },
        { "--plugin-scanner-x", "VST3", file },
    };

    for (auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = runScanner (args);
        EXPECT_TRUE (run.output.isEmpty()) << run.output;
        EXPECT_EQ (run.exitCode, 0);
    }
}

TEST (ScannerProgram, FindsNothingGivesTheEmptyDocument)
{
    // Each row holds a format name and a file. A wrong format, a bundle with nothing loadable, a
    // missing path and a program that is no plug-in must all give exactly the empty document.
    const juce::String cases[][2] = {
        { "vst3", fixturePluginFile ("VxTestEffect").getFullPathName() }, // format names are exact
        { "AudioUnit", fixturePluginFile ("VxTestEffect").getFullPathName() },
        { "VST3", loadablePluginFile (juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxEmptySo.vst3")).getFullPathName() },
        { "VST3", loadablePluginFile (juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxNoContents.vst3")).getFullPathName() },
        { "VST3", loadablePluginFile (juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("no such plug-in.vst3")).getFullPathName() },
        { "VST3", programThatIsNoPlugin().getFullPathName() },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c[0] + " " + c[1]);
        const auto run = runScanner ({ "--plugin-scanner", c[0], c[1] });
        EXPECT_EQ (run.output, emptyDocument);
        EXPECT_EQ (run.exitCode, 0);
    }
}

TEST (ScannerProgram, DescribesEveryClassInOrder)
{
    const auto bundle = fixturePluginFile ("VxMulti").getFullPathName();
    const auto run = runScanner ({ "--plugin-scanner", "VST3", bundle });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith (document ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PLUGINS>\n  <PLUGIN ")));
    EXPECT_TRUE (run.output.endsWith (document ("</PLUGINS>\n")));
    // With every expected line end removed, any CR or LF that is left would be a line ending in
    // some other way.
    EXPECT_FALSE (run.output.replace (scannerDocumentLineEnd(), "").containsAnyOf ("\r\n")) << "every line ends alike";

    const auto found = parse (run.output);
    ASSERT_EQ (found.size(), 2); // the controller class is no plug-in
    EXPECT_EQ (found[0]->name, "VxMulti Alpha");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->numInputChannels, 2);
    EXPECT_EQ (found[1]->name, "VxMulti Beta");
    EXPECT_TRUE (found[1]->isInstrument);
    EXPECT_EQ (found[1]->numInputChannels, 0);

    for (auto* d : found)
    {
        EXPECT_EQ (d->pluginFormatName, "VST3");
        EXPECT_EQ (d->fileOrIdentifier, bundle);
        EXPECT_EQ (d->manufacturerName, "Vellmox Tests");
    }
}

TEST (ScannerProgram, DescribesFixturePlugins)
{
    struct Case
    {
        juce::File bundle;
        const char* name;
        bool instrument;
    };

    const Case cases[] = {
        { fixtureBundle ("VxTestEffect"), "VxTestEffect", false },
        { fixtureBundle ("VxSynth"), "VxSynth", true },
        // Chatter on standard output while loading stays out of the document.
        { fixtureBundle ("VxChatty"), "VxChatty", false },
        // Arguments are UTF-8: a plug-in under a path outside ASCII is found.
        { juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library").getChildFile (juce::String::fromUTF8 ("Plüg-ins Ünïcødé/VxTëst Éffect.vst3")), "VxTestEffect", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFullPathName());
        // Asserting that the fixture exists keeps a missing fixture from looking like a scanner
        // failure.
        ASSERT_TRUE (c.bundle.isDirectory());
        const auto file = loadablePluginFile (c.bundle).getFullPathName();
        const auto run = runScanner ({ "--plugin-scanner", "VST3", file });
        EXPECT_EQ (run.exitCode, 0);
        const auto found = parse (run.output);
        ASSERT_EQ (found.size(), 1);
        EXPECT_EQ (found[0]->name, c.name);
        EXPECT_EQ (found[0]->isInstrument, c.instrument);
        EXPECT_EQ (found[0]->fileOrIdentifier, file);
        // A zero unique ID would mean the description was never filled in from the plug-in.
        EXPECT_NE (found[0]->uniqueId, 0);
    }
}

TEST (ScannerProgram, CrashingPluginLeavesNoDocument)
{
    const auto run = runScanner ({ "--plugin-scanner", "VST3", fixturePluginFile ("VxCrashOnLoad").getFullPathName() });
    EXPECT_TRUE (run.output.isEmpty());
    // The crash must surface as a nonzero exit code, not as a partial document.
    EXPECT_NE (run.exitCode, 0);
}

// The document is out before the framework unloads the plug-in: a crash there loses nothing.
TEST (ScannerProgram, PluginCrashingWhileUnloadedStillLeavesItsDocument)
{
    // The process is driven directly rather than through runScanner, because the exit code here is
    // checked with endedByCrash instead of being expected to be 0.
    ScannerChildProcess process;
    ASSERT_TRUE (process.start ({ scannerProgram().getFullPathName(), "--plugin-scanner", "VST3",
                                  fixturePluginFile ("VxCrashOnUnload").getFullPathName() }));
    const auto output = process.readAllProcessOutput (60000);
    EXPECT_TRUE (endedByCrash (process)) << "the fixture crashes in its unload entry; exit code " << process.getExitCode();

    const auto found = parse (output);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "VxCrashOnUnload");
}

// Arguments that are no text name nothing the framework can open: the empty document, no crash.
TEST (ScannerProgram, ArgumentsThatAreNoTextGiveTheEmptyDocument)
{
    const auto runs = runWithArgumentsThatAreNoText (scannerProgram(), fixtureBundle ("VxTestEffect"));
    // An empty set of runs would let the loop below pass without checking anything.
    ASSERT_FALSE (runs.empty());

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.label);
        EXPECT_TRUE (run.endedNormally);
        EXPECT_EQ (run.exitCode, 0);
        // The run's output is raw bytes, decoded as UTF-8 with an explicit length before being
        // compared.
        EXPECT_EQ (juce::String::fromUTF8 (run.output.data(), (int) run.output.size()), emptyDocument);
    }
}
