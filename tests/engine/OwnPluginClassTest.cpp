// The module knows its own processor class by the hashes of its class id, as the real scanner
// program describes the built bundle and a copy of it; no other class is taken for it.
#include "base/SafeXml.h"
#include "engine/OwnPluginClass.h"
#include "library/ChildProcess.h"
#include "library/PluginFolders.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// What the real scanner program prints for a bundle (given the file the framework loads).
juce::OwnedArray<juce::PluginDescription> scan (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> result;
    ScannerChildProcess process;
    // The scanner program is taken from the built product's Contents/Resources folder.
    const auto scanner = productBundle().getChildFile ("Contents").getChildFile ("Resources").getChildFile (scannerProgramFileName());

    // If the scanner cannot start, an empty result makes the caller's size check fail.
    if (! process.start ({ scanner.getFullPathName(), "--plugin-scanner", "VST3", loadablePluginFile (bundle).getFullPathName() }))
    {
        ADD_FAILURE() << "could not start " << scanner.getFullPathName();
        return result;
    }

    const auto output = process.readAllProcessOutput (60000);
    // The output is parsed within the scanner output limits, and any document whose root is not
    // PLUGINS is reported with the raw output.
    const auto root = vellmox::parseXmlSafely (output, vellmox::scannerOutputXmlLimits);

    if (root == nullptr || ! root->hasTagName ("PLUGINS"))
    {
        ADD_FAILURE() << "not a PLUGINS document: " << output;
        return result;
    }

    for (auto* child : root->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        EXPECT_TRUE (description->loadFromXml (*child));
        // The OwnedArray takes ownership of each released description.
        result.add (description.release());
    }

    return result;
}

// Builds a new bundle folder named after the argument in a temp folder and copies only the
// product's module file into it.
juce::File copyOfProduct (const juce::String& name)
{
    const auto target = makeTempFolder ("copies").getChildFile (name + ".vst3");
    const auto module = bundleModuleFile (target);
    EXPECT_TRUE (module.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (bundleModuleFile (productBundle()).copyFileTo (module));
    return target;
}
} // namespace

TEST (OwnPluginClass, IsRecognisedInEveryCopyOfTheBundleAndNowhereElse)
{
    struct Case { const char* name; juce::File bundle; bool own; };
    const Case cases[] {
        { "the built bundle", productBundle(), true },
        { "a copy under another name", copyOfProduct ("Renamed FX"), true },
        { "an effect", fixtureBundle ("VxTestEffect"), false },
        { "another effect", fixtureBundle ("VxNoEditor"), false },
        { "an instrument", fixtureBundle ("VxSynth"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = scan (c.bundle);
        // Each bundle must describe exactly one class.
        ASSERT_EQ (found.size(), 1);
        const auto& description = *found.getFirst();
        EXPECT_EQ (describesOwnPluginClass (description), c.own) << description.name;

        if (c.own)
        {
            EXPECT_EQ (description.uniqueId, ownPluginClassUniqueId());
            EXPECT_EQ (description.deprecatedUid, ownPluginClassDeprecatedUid());
            // The path differs for the renamed copy, so it is recognised through its ids, not its
            // location.
            EXPECT_EQ (description.fileOrIdentifier, loadablePluginFile (c.bundle).getFullPathName());
        }
    }
}

// Either hash names the class, as the framework finds the class to create by either; another
// format's description is never this module's.
TEST (OwnPluginClass, EitherHashOfAVst3DescriptionNamesTheClass)
{
    // A name and path unrelated to the product show that only the format and the hashes decide.
    juce::PluginDescription own;
    own.pluginFormatName = "VST3";
    own.name = "Anything";
    own.fileOrIdentifier = "/elsewhere/Anything.vst3";
    own.uniqueId = ownPluginClassUniqueId();
    own.deprecatedUid = ownPluginClassDeprecatedUid();

    struct Case { const char* name; std::function<void (juce::PluginDescription&)> change; bool own; };
    const Case cases[] {
        { "both hashes", [] (juce::PluginDescription&) {}, true },
        { "the unique id alone", [] (juce::PluginDescription& d) { d.deprecatedUid = 0; }, true },
        { "the deprecated id alone", [] (juce::PluginDescription& d) { d.uniqueId = 0; }, true },
        { "neither", [] (juce::PluginDescription& d) { d.uniqueId += 1; d.deprecatedUid += 1; }, false },
        { "another format", [] (juce::PluginDescription& d) { d.pluginFormatName = "AudioUnit"; }, false },
    };

    for (const auto& c : cases)
    {
        auto description = own;
        c.change (description);
        EXPECT_EQ (describesOwnPluginClass (description), c.own) << c.name;
    }
}
