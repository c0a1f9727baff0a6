#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vellmox::test;

namespace
{
std::unique_ptr<juce::XmlElement> savedXml (VellmoxProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

enum class CrashList { none, names, namesAfterZeroByte, pipe, folder, oversized };
} // namespace

// A project's state names the file of its plug-in: it is loaded only from a plain absolute
// path into the plug-in folders, and never when the last scan found it crashing. Anything else
// is a plug-in that could not be loaded: nothing hosted, the project's plug-in and state kept.
TEST (RestoredPlugin, LoadsOnlyFromThePluginFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto plugins = userPluginFolder();
    const auto built = fixtureBundle ("VxTestEffect");
    const auto link = userFixtureBundle ("VxTestEffect");
    const auto crashFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Vellmox/scanner_crashed.txt");

    // A copy in a sub-folder, a folder of bundles linked in, a second link to the same bundle,
    // a copy outside every plug-in folder and a link in a folder that only looks like one.
    const auto copy = plugins.getChildFile ("Copies/VxTestEffect.vst3");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.copyDirectoryTo (copy));
    const auto elsewhere = makeTempFolder ("elsewhere");
    ASSERT_TRUE (built.copyDirectoryTo (elsewhere.getChildFile ("VxTestEffect.vst3")));
    ASSERT_TRUE (elsewhere.createSymbolicLink (plugins.getChildFile ("Linked"), true));
    const auto secondLink = plugins.getChildFile ("Other/VxTestEffect.vst3");
    ASSERT_TRUE (secondLink.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.createSymbolicLink (secondLink, true));
    const auto lookalike = home.getChildFile (".vst3x/VxTestEffect.vst3");
    ASSERT_TRUE (lookalike.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.createSymbolicLink (lookalike, true));

    const auto inPlugins = plugins.getFullPathName();

    struct Case
    {
        const char* what;
        juce::String path;
        bool loads;
        CrashList crashList = CrashList::none;
        juce::String crashed = {};
    };

    const Case cases[] = {
        { "link in ~/.vst3", link.getFullPathName(), true },
        { "copy in a sub-folder", copy.getFullPathName(), true },
        { "bundle in a folder linked into ~/.vst3", inPlugins + "/Linked/VxTestEffect.vst3", true },
        { "crash list naming another bundle", link.getFullPathName(), true, CrashList::names, copy.getFullPathName() },
        { "build tree", built.getFullPathName(), false },
        { "relative to the working folder", ".vst3/VxTestEffect.vst3", false },
        { "home shorthand", "~/.vst3/VxTestEffect.vst3", false },
        { "parent component", inPlugins + "/../" + elsewhere.getFileName() + "/VxTestEffect.vst3", false },
        { "current-folder component", inPlugins + "/./VxTestEffect.vst3", false },
        { "empty component", inPlugins + "//VxTestEffect.vst3", false },
        { "folder that only starts like ~/.vst3", lookalike.getFullPathName(), false },
        { "the module inside the bundle", link.getFullPathName() + "/Contents/x86_64-linux/VxTestEffect.so", false },
        { "crash-listed bundle", link.getFullPathName(), false, CrashList::names, link.getFullPathName() },
        { "another link to a crash-listed bundle", secondLink.getFullPathName(), false, CrashList::names, link.getFullPathName() },
        { "crash list naming it after a zero byte", link.getFullPathName(), false, CrashList::namesAfterZeroByte, link.getFullPathName() },
        { "crash list is a pipe", link.getFullPathName(), false, CrashList::pipe },
        { "crash list is a folder", link.getFullPathName(), false, CrashList::folder },
        { "crash list over 64 MB", link.getFullPathName(), false, CrashList::oversized },
    };

    // The project: the fixture, mutated, as saved through the link.
    VellmoxProcessor author;
    juce::String error;
    const auto description = describeUserFixture ("VxTestEffect");
    ASSERT_TRUE (author.pluginSlot.loadFromDescription (description, error)) << error;
    author.hostedDescription = description;
    author.hasHostedPlugin = true;
    author.mutationEngine.intensity = 0.5f;
    author.mutationEngine.mutate (author.pluginSlot.instance.get());
    const auto values = valuesOf (*author.pluginSlot.instance);
    const auto project = savedXml (author);
    ASSERT_NE (project, nullptr);
    const auto stateText = project->getChildByName ("STATE")->getStringAttribute ("data");
    ASSERT_TRUE (stateText.isNotEmpty());

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (crashFile.getParentDirectory().createDirectory());
        crashFile.deleteRecursively();

        switch (c.crashList)
        {
            case CrashList::none: break;
            case CrashList::names: ASSERT_TRUE (crashFile.replaceWithText (c.crashed + "\t1700000000000\n", false, false, "\r\n")); break;
            case CrashList::namesAfterZeroByte:
            {
                juce::MemoryOutputStream bytes;
                bytes.writeByte (0);
                bytes << "\n" << c.crashed << "\t1700000000000\n";
                ASSERT_TRUE (crashFile.replaceWithData (bytes.getData(), bytes.getDataSize()));
                break;
            }
            case CrashList::pipe: ASSERT_EQ (::mkfifo (crashFile.getFullPathName().toRawUTF8(), 0600), 0); break;
            case CrashList::folder: ASSERT_TRUE (crashFile.createDirectory()); break;
            case CrashList::oversized:
                ASSERT_TRUE (crashFile.create());
                ASSERT_EQ (::truncate (crashFile.getFullPathName().toRawUTF8(), ((off_t) 64 << 20) + 1), 0);
                break;
        }

        auto xml = std::make_unique<juce::XmlElement> (*project);
        xml->getChildByName ("PLUGIN")->setAttribute ("file", c.path);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        // Already hosting another plug-in, which the restore replaces either way.
        VellmoxProcessor processor;
        ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeUserFixture ("VxMono"), error)) << error;
        int refreshed = 0;
        processor.onStateRestored = [&] { ++refreshed; };
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (refreshed, 1);
        EXPECT_TRUE (processor.hasHostedPlugin);
        EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.5f);

        if (c.loads)
        {
            ASSERT_NE (processor.pluginSlot.instance, nullptr);
            EXPECT_EQ (processor.pluginSlot.instance->getName(), "VxTestEffect");
            EXPECT_EQ (valuesOf (*processor.pluginSlot.instance), values);
        }
        else
        {
            EXPECT_EQ (processor.pluginSlot.instance, nullptr);
            // Kept for the next save as the project had them.
            auto saved = savedXml (processor);
            ASSERT_NE (saved, nullptr);
            ASSERT_NE (saved->getChildByName ("PLUGIN"), nullptr);
            ASSERT_NE (saved->getChildByName ("STATE"), nullptr);
            EXPECT_EQ (saved->getChildByName ("PLUGIN")->getStringAttribute ("file"), c.path);
            EXPECT_EQ (saved->getChildByName ("STATE")->getStringAttribute ("data"), stateText);
        }
    }

    crashFile.deleteRecursively();
    EXPECT_TRUE (workingFolder.setAsCurrentWorkingDirectory());
}
