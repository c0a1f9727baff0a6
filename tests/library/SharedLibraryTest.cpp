// Two stores on one library folder, as two instances of the plug-in keep them: each switch
// reaches the key-set files without undoing the other's, the rules' own writes included, and
// a scan replaces the known list whole while its store reads no other list meanwhile.
#include "library/PluginScan.h"
#include "library/PluginScanDatabase.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace juce
{
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace
{
using SharedLibrary = EmptyLibraryFolder;

std::set<juce::String> keysOf (std::initializer_list<juce::PluginDescription> descriptions)
{
    std::set<juce::String> keys;

    for (auto& d : descriptions)
        keys.insert (pluginKey (d));

    return keys;
}

std::set<juce::String> keysIn (const juce::File& file)
{
    std::set<juce::String> keys;
    readKeySetFile (file, keys);
    return keys;
}

juce::StringArray namesOf (const juce::KnownPluginList& list)
{
    juce::StringArray names;

    for (auto& d : list.getTypes())
        names.add (d.name);

    names.sort (false);
    return names;
}
} // namespace

TEST_F (SharedLibrary, SwitchesOfTwoStoresMergeKeyByKey)
{
    const auto a = makeEffectDescription ("A", "/p/A.vst3");
    const auto b = makeEffectDescription ("B", "/p/B.vst3");
    const auto c = makeEffectDescription ("C", "/p/C.vst3");
    const auto meter = makeEffectDescription ("Meter", "/p/Meter.vst3", "Fx|Analyzer");

    PluginScanDatabase one (manager), two (manager);
    one.loadLists();
    two.loadLists();

    one.setDisabled (a, true);
    one.saveSets();
    two.setDisabled (b, true);
    two.saveSets();
    EXPECT_EQ (keysIn (one.disabledFile), keysOf ({ a, b }));
    EXPECT_EQ (keysIn (one.userTouchedFile), keysOf ({ a, b }));

    // Each sees the other's switch at its next look, and undoes none of it with its own.
    one.loadLists();
    EXPECT_TRUE (one.isDisabled (b));
    one.setDisabled (b, false);
    one.saveSets();
    two.setDisabled (c, true);
    two.saveSets();
    EXPECT_EQ (keysIn (one.disabledFile), keysOf ({ a, c }));
    two.loadLists();
    EXPECT_FALSE (two.isDisabled (b));

    // The rules' write after a scan keeps the other's switches too, and never disables what the
    // other switched by hand meanwhile.
    two.knownList.addType (meter);
    one.setDisabled (meter, false);
    one.saveSets();
    two.applyAutoDisableRules();
    EXPECT_FALSE (two.isDisabled (meter));

    const auto meter2 = makeEffectDescription ("Meter 2", "/p/Meter2.vst3", "Fx|Analyzer");
    two.knownList.addType (meter2);
    one.setDisabled (a, false);
    one.saveSets();
    two.applyAutoDisableRules();
    EXPECT_EQ (keysIn (one.disabledFile), keysOf ({ c, meter2 }));
    EXPECT_EQ (keysIn (one.userTouchedFile), keysOf ({ a, b, c, meter }));
}

TEST_F (SharedLibrary, AScanReplacesTheKnownListWholeAndItsStoreReadsNoOtherMeanwhile)
{
    const auto plugins = makeTempFolder ("shared-plugins");
    installBundle (fixtureBundle ("VxTestEffect"), plugins);
    // Keeps the scan running until the test opens its gate.
    installBundle (fixtureBundle ("VxGated"), plugins);
    const auto gate = makeTempFolder ("shared-gate").getChildFile ("open");
    ScopedEnvironment gateVariable ("VXFIXTURE_GATE", gate.getFullPathName());

    PluginScanDatabase scanning (manager), other (manager);
    scanning.moduleFile = productModuleFile();
    scanning.searchPathOverride = juce::FileSearchPath (plugins.getFullPathName());

    other.knownList.addType (makeEffectDescription ("Elsewhere", "/p/Elsewhere.vst3"));
    other.saveKnownPlugins();
    scanning.loadKnownPlugins();
    EXPECT_EQ (namesOf (scanning.knownList), juce::StringArray { "Elsewhere" });

    auto state = std::make_shared<PluginScanState>();
    ScanThread thread (scanning, state);
    scanning.beginScan();
    ASSERT_TRUE (thread.startThread (juce::Thread::Priority::low));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return scanning.knownList.getNumTypes() == 1
                                                   && namesOf (scanning.knownList)[0] == "VxTestEffect"; }, 60000));

    // Another instance's list, written while this scan runs, is not read into it.
    other.knownList.addType (makeEffectDescription ("Also Elsewhere", "/p/Also.vst3"));
    other.saveKnownPlugins();
    scanning.loadKnownPlugins();
    EXPECT_EQ (namesOf (scanning.knownList), juce::StringArray { "VxTestEffect" });

    ASSERT_TRUE (gate.create().wasOk());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state->done.load(); }, 60000));
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
    scanning.loadKnownPlugins();
    EXPECT_EQ (namesOf (scanning.knownList), juce::StringArray ({ "VxGated", "VxTestEffect" }));

    // The scan's findings alone, never merged with the other's list; the other reads them.
    scanning.saveKnownPlugins();
    PluginScanDatabase fresh (manager);
    fresh.loadKnownPlugins();
    EXPECT_EQ (namesOf (fresh.knownList), juce::StringArray ({ "VxGated", "VxTestEffect" }));
    other.loadKnownPlugins();
    EXPECT_EQ (namesOf (other.knownList), juce::StringArray ({ "VxGated", "VxTestEffect" }));

    // Once saved, the store follows the file again; a thrown-away scan's part-list is dropped.
    for (auto& d : other.knownList.getTypes())
        if (d.name == "VxGated")
            other.knownList.removeType (d);

    other.saveKnownPlugins();
    scanning.loadKnownPlugins();
    EXPECT_EQ (namesOf (scanning.knownList), juce::StringArray { "VxTestEffect" });

    scanning.beginScan();
    scanning.knownList.clear();
    scanning.abandonScan();
    scanning.loadKnownPlugins();
    EXPECT_EQ (namesOf (scanning.knownList), juce::StringArray { "VxTestEffect" });
}
