// The real VellmoxScanner program, run as a process on fixture plug-ins.
#include "base/SafeXml.h"
#include "library/ChildProcess.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vellmox::test;

namespace
{
juce::File scannerProgram()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/Resources/VellmoxScanner");
}

struct Run
{
    juce::String output;
    int exitCode = -1;
};

Run runScanner (const juce::StringArray& arguments)
{
    juce::StringArray args { scannerProgram().getFullPathName() };
    args.addArray (arguments);

    ScannerChildProcess process;
    Run run;

    if (! process.start (args))
    {
        ADD_FAILURE() << "could not start " << args[0];
        return run;
    }

    run.output = process.readAllProcessOutput (60000);
    run.exitCode = process.getExitCode();
    return run;
}

// The descriptions of a scanner document.
juce::OwnedArray<juce::PluginDescription> parse (const juce::String& output)
{
    juce::OwnedArray<juce::PluginDescription> result;
    auto root = vellmox::parseXmlSafely (output, vellmox::scannerOutputXmlLimits);

    if (root == nullptr || ! root->hasTagName ("PLUGINS"))
    {
        ADD_FAILURE() << "not a PLUGINS document: " << output;
        return result;
    }

    for (auto* child : root->getChildIterator())
    {
        auto d = std::make_unique<juce::PluginDescription>();
        EXPECT_TRUE (d->loadFromXml (*child));
        result.add (d.release());
    }

    return result;
}

const juce::String emptyDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINS/>\r\n");
} // namespace

TEST (ScannerProgram, WrongCommandLineWritesNothing)
{
    const auto file = fixtureBundle ("VxTestEffect").getFullPathName();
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
    const juce::String cases[][2] = {
        { "vst3", fixtureBundle ("VxTestEffect").getFullPathName() }, // format names are exact
        { "AudioUnit", fixtureBundle ("VxTestEffect").getFullPathName() },
        { "VST3", juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxEmptySo.vst3").getFullPathName() },
        { "VST3", juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxNoContents.vst3").getFullPathName() },
        { "VST3", juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("no such plug-in.vst3").getFullPathName() },
        { "VST3", juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library/VxStandInScanner").getFullPathName() },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c[0] + " " + c[1]);
        const auto run = runScanner ({ "--plugin-scanner", c[0], c[1] });
        EXPECT_EQ (run.output, emptyDocument); // header, blank line, element, CR LF line ends
        EXPECT_EQ (run.exitCode, 0);
    }
}

TEST (ScannerProgram, DescribesEveryClassInOrder)
{
    const auto bundle = fixtureBundle ("VxMulti").getFullPathName();
    const auto run = runScanner ({ "--plugin-scanner", "VST3", bundle });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINS>\r\n  <PLUGIN "));
    EXPECT_TRUE (run.output.endsWith ("</PLUGINS>\r\n"));
    EXPECT_FALSE (run.output.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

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
        ASSERT_TRUE (c.bundle.isDirectory());
        const auto run = runScanner ({ "--plugin-scanner", "VST3", c.bundle.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0);
        const auto found = parse (run.output);
        ASSERT_EQ (found.size(), 1);
        EXPECT_EQ (found[0]->name, c.name);
        EXPECT_EQ (found[0]->isInstrument, c.instrument);
        EXPECT_EQ (found[0]->fileOrIdentifier, c.bundle.getFullPathName());
        EXPECT_NE (found[0]->uniqueId, 0);
    }
}

TEST (ScannerProgram, CrashingPluginLeavesNoDocument)
{
    const auto run = runScanner ({ "--plugin-scanner", "VST3", fixtureBundle ("VxCrashOnLoad").getFullPathName() });
    EXPECT_TRUE (run.output.isEmpty());
}

// The document is out before the framework unloads the plug-in: a crash there loses nothing.
TEST (ScannerProgram, PluginCrashingWhileUnloadedStillLeavesItsDocument)
{
    ScannerChildProcess process;
    ASSERT_TRUE (process.start ({ scannerProgram().getFullPathName(), "--plugin-scanner", "VST3",
                                  fixtureBundle ("VxCrashOnUnload").getFullPathName() }));
    const auto output = process.readAllProcessOutput (60000);
    EXPECT_TRUE (process.endedBySignal()) << "the fixture crashes in ModuleExit";

    const auto found = parse (output);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "VxCrashOnUnload");
}

// Bytes that are not UTF-8 name nothing the framework can open: the empty document, no crash.
TEST (ScannerProgram, ArgumentsThatAreNotUtf8GiveTheEmptyDocument)
{
    const auto folder = makeTempFolder ("latin1");
    const auto bundle = folder.getFullPathName().toStdString() + "/Caf\xe9.vst3";
    ASSERT_TRUE (fixtureBundle ("VxTestEffect").copyDirectoryTo (folder.getChildFile ("copy.vst3")));
    ASSERT_EQ (::rename (folder.getChildFile ("copy.vst3").getFullPathName().toRawUTF8(), bundle.c_str()), 0);

    const std::vector<std::vector<std::string>> cases = {
        { "--plugin-scanner", "VST3", bundle },
        { "--plugin-scanner", "VST3", "/tmp/\xc0\x80" },
        { "--plugin-scanner", "VST\xff", fixtureBundle ("VxTestEffect").getFullPathName().toStdString() },
    };

    for (const auto& arguments : cases)
    {
        std::vector<std::string> args { scannerProgram().getFullPathName().toStdString() };
        args.insert (args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        int fds[2];
        ASSERT_EQ (::pipe (fds), 0);
        const auto child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            ::dup2 (fds[1], STDOUT_FILENO);
            ::close (fds[0]);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::close (fds[1]);
        juce::MemoryOutputStream output;
        char buffer[4096];

        for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) != 0;)
            if (n > 0)
                output.write (buffer, (size_t) n);
            else if (errno != EINTR)
                break;

        ::close (fds[0]);
        int status = 0;
        ::waitpid (child, &status, 0);

        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << arguments.back();
        EXPECT_EQ (output.toString(), emptyDocument) << arguments.back();
    }
}
