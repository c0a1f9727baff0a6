#include "engine/VellmoxProcessor.h"
#include "tests/common/RefusedEntry.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellmox::test;

namespace
{
std::unique_ptr<juce::XmlElement> savedXml (VellmoxProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// A pipe on Linux, a file held open without sharing on Windows (RefusedEntry.h).
enum class CrashList { none, names, namesAfterZeroByte, refusedEntry, folder, oversized };

struct Case
{
    const char* what;
    juce::String path;
    bool loads;
    CrashList crashList = CrashList::none;
    juce::String crashed = {};
};

// A project's state names the file of its plug-in: it is loaded only from a plain absolute
// path into the plug-in folders, and never when the last scan found it crashing. Anything else
// is a plug-in that could not be loaded: nothing hosted, the project's plug-in and state kept.
// The paths are the file the framework loads: the bundle on Linux, its module on Windows.
class RestoredPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project: the fixture, mutated, as saved from the user's plug-in folder.
        juce::String error;
        const auto description = describeUserFixture ("VxTestEffect");
        ASSERT_TRUE (author.pluginSlot.loadFromDescription (description, error)) << error;
        author.hostedDescription = description;
        author.hasHostedPlugin = true;
        author.mutationEngine.intensity = 0.5f;
        author.mutationEngine.mutate (author.pluginSlot.instance.get());
        values = valuesOf (*author.pluginSlot.instance);
        project = savedXml (author);
        ASSERT_NE (project, nullptr);
        stateText = project->getChildByName ("STATE")->getStringAttribute ("data");
        ASSERT_TRUE (stateText.isNotEmpty());
    }

    void TearDown() override { crashFile.deleteRecursively(); }

    // The file the framework would load from a bundle of the fixture spelt by this text.
    juce::String loadable (const juce::String& bundleText) const
    {
        return bundleText + loadablePluginFile (placed).getFullPathName().substring (placed.getFullPathName().length());
    }

    void restoreEach (const std::vector<Case>& cases)
    {
        const auto workingFolder = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE (plugins.getParentDirectory().setAsCurrentWorkingDirectory());

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (crashFile.getParentDirectory().createDirectory());
            crashFile.deleteRecursively();
            std::unique_ptr<RefusedEntry> refused;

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
                case CrashList::refusedEntry:
                    refused = makeRefusedEntry (crashFile);
                    ASSERT_NE (refused, nullptr);
                    break;
                case CrashList::folder: ASSERT_TRUE (crashFile.createDirectory()); break;
                case CrashList::oversized:
                {
                    ASSERT_TRUE (crashFile.create());
                    std::error_code sizing;
                    std::filesystem::resize_file (std::filesystem::u8path (crashFile.getFullPathName().toRawUTF8()),
                                                  (std::uintmax_t (64) << 20) + 1, sizing);
                    ASSERT_FALSE (sizing) << sizing.message();
                    break;
                }
            }

            auto xml = std::make_unique<juce::XmlElement> (*project);
            xml->getChildByName ("PLUGIN")->setAttribute ("file", c.path);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);

            // Already hosting another plug-in, which the restore replaces either way.
            VellmoxProcessor processor;
            juce::String error;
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

        EXPECT_TRUE (workingFolder.setAsCurrentWorkingDirectory());
    }

    const juce::File plugins = userPluginFolder();
    const juce::File built = fixtureBundle ("VxTestEffect");
    // A link on Linux, a copy on Windows.
    const juce::File placed = userFixtureBundle ("VxTestEffect");
    const juce::File crashFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                     .getChildFile ("Vellmox").getChildFile ("scanner_crashed.txt");
    const juce::String inPlugins = plugins.getFullPathName();
    const juce::String separator = juce::File::getSeparatorString();

    VellmoxProcessor author;
    std::vector<float> values;
    std::unique_ptr<juce::XmlElement> project;
    juce::String stateText;
};
} // namespace

TEST_F (RestoredPlugin, LoadsOnlyFromThePluginFolders)
{
    // A copy in a sub-folder, a copy outside every plug-in folder and one in a folder that only
    // looks like the plug-in folder.
    const auto copy = plugins.getChildFile ("Copies").getChildFile ("VxTestEffect.vst3");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.copyDirectoryTo (copy));
    const auto elsewhere = makeTempFolder ("elsewhere");
    ASSERT_TRUE (built.copyDirectoryTo (elsewhere.getChildFile ("VxTestEffect.vst3")));
    const auto lookalike = plugins.getSiblingFile (plugins.getFileName() + "x").getChildFile ("VxTestEffect.vst3");
    ASSERT_TRUE (lookalike.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.copyDirectoryTo (lookalike));

    // Relative to the plug-in folder's parent, the working folder of the restores.
    const auto relative = loadable (placed.getRelativePathFrom (plugins.getParentDirectory()));
    // The form of the bundle that the framework does not load: its module on Linux, the
    // bundle folder on Windows.
    const auto otherForm = loadablePluginFile (placed) == placed ? bundleModuleFile (placed) : placed;
    const auto within = [&] (const juce::String& text) { return loadable (inPlugins + text); };
    // A pipe on Linux, a file held open without sharing on Windows, named as a plug-in.
    const auto refusedPlugin = plugins.getChildFile ("Refused.vst3");
    const auto refused = makeRefusedEntry (refusedPlugin);
    ASSERT_NE (refused, nullptr);

    restoreEach ({
        { "placed in the user's plug-in folder", loadable (placed.getFullPathName()), true },
        { "copy in a sub-folder", loadable (copy.getFullPathName()), true },
        { "crash list naming another bundle", loadable (placed.getFullPathName()), true, CrashList::names, copy.getFullPathName() },
        { "build tree", loadable (built.getFullPathName()), false },
        { "relative to the working folder", relative, false },
        { "home shorthand", "~" + separator + relative, false },
        { "parent component", loadable (inPlugins + separator + ".." + separator + elsewhere.getRelativePathFrom (plugins.getParentDirectory())
                                        + separator + "VxTestEffect.vst3"), false },
        { "current-folder component", within (separator + "." + separator + "VxTestEffect.vst3"), false },
        { "empty component", within (separator + separator + "VxTestEffect.vst3"), false },
        { "folder that only starts like the plug-in folder", loadable (lookalike.getFullPathName()), false },
        { "the form of the bundle the framework does not load", otherForm.getFullPathName(), false },
        // Windows compares paths without case; Linux does not.
        { "the plug-in folder spelt in another case", loadable (inPlugins.toUpperCase() + separator + "VxTestEffect.vst3"),
          ! juce::File::areFileNamesCaseSensitive() },
        { "no regular file where the plug-in is expected", refusedPlugin.getFullPathName(), false },
        { "a device's name where the plug-in is expected", inPlugins + separator + "CON.vst3", false },
        { "crash-listed bundle", loadable (placed.getFullPathName()), false, CrashList::names, placed.getFullPathName() },
        { "crash list naming it after a zero byte", loadable (placed.getFullPathName()), false, CrashList::namesAfterZeroByte, placed.getFullPathName() },
        { "crash list is no regular file", loadable (placed.getFullPathName()), false, CrashList::refusedEntry },
        { "crash list is a folder", loadable (placed.getFullPathName()), false, CrashList::folder },
        { "crash list over 64 MB", loadable (placed.getFullPathName()), false, CrashList::oversized },
    });
}

// A link placed in the plug-in folder is followed, to a bundle elsewhere too; a second link to
// a crash-listed bundle is that bundle.
TEST_F (RestoredPlugin, FollowsLinksInThePluginFoldersAndToCrashListedBundles)
{
    const auto elsewhere = makeTempFolder ("elsewhere");
    ASSERT_TRUE (built.copyDirectoryTo (elsewhere.getChildFile ("VxTestEffect.vst3")));
    const auto secondLink = plugins.getChildFile ("Other").getChildFile ("VxTestEffect.vst3");
    ASSERT_TRUE (secondLink.getParentDirectory().createDirectory());

    if (! makeFolderLink (elsewhere, plugins.getChildFile ("Linked")) || ! makeFolderLink (placed, secondLink))
        GTEST_SKIP() << "this user can make no folder links here (Wine 8)";

    restoreEach ({
        { "bundle in a folder linked into the plug-in folder", loadable (inPlugins + separator + "Linked" + separator + "VxTestEffect.vst3"), true },
        { "another link to a crash-listed bundle", loadable (secondLink.getFullPathName()), false, CrashList::names, placed.getFullPathName() },
    });
}
