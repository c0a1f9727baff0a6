// Finding a preset's plug-in among the scanned types, and its state through preset text, with
// the real fixture modules.
#include "editor/presets/PresetActions.h"
#include "tests/editor/presets/PresetUiSupport.h"

namespace vellmox::test
{
namespace
{
TEST (PluginFileStem, Table)
{
    struct Case { const char* path; const char* stem; };
    const Case cases[] = {
        { "/usr/lib/vst3/Reverb.vst3", "Reverb" },
        { "C:\\Program Files\\Common Files\\VST3\\Big Synth.vst3", "Big Synth" },
        { "C:/mixed\\sep/Delay.v2.vst3", "Delay.v2" },
        { "NoFolder.vst3", "NoFolder" },
        { "/plugins/.hidden", ".hidden" },
        { "/plugins/", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetactions::pluginFileStem (c.path), juce::String (c.stem)) << c.path;
}

juce::Array<juce::PluginDescription> typesOf (const juce::String& fixture)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fixtureBundle (fixture).getFullPathName());

    juce::Array<juce::PluginDescription> types;
    for (auto* d : found)
        types.add (*d);
    return types;
}

TEST (FindPresetPluginType, PathThenClassThenFileStem)
{
    auto types = typesOf ("VxMulti");
    ASSERT_GE (types.size(), 2);
    const auto effect = describeFixture ("VxTestEffect");
    types.add (effect);
    const auto& second = types.getReference (1);

    auto preset = [] (const juce::String& path, const juce::String& cls = {}, int uid = 0)
    {
        PresetManager::Preset p;
        p.pluginPath = path;
        p.pluginClass = cls;
        p.pluginClassUid = uid;
        return p;
    };

    auto nameOf = [&types] (const PresetManager::Preset& p)
    {
        auto* found = presetactions::findPluginType (types, p);
        return found == nullptr ? juce::String ("none") : found->name;
    };

    const auto movedPath = "/elsewhere/" + juce::File (second.fileOrIdentifier).getFileName();

    // Older files without a class: the first class at the path.
    EXPECT_EQ (nameOf (preset (second.fileOrIdentifier)), types[0].name);
    // The recorded class wins at its path, and also after the module moved.
    EXPECT_EQ (nameOf (preset (second.fileOrIdentifier, second.name, second.uniqueId)), second.name);
    EXPECT_EQ (nameOf (preset (movedPath, second.name, second.uniqueId)), second.name);
    // A class that is no longer there falls back to the path.
    EXPECT_EQ (nameOf (preset (second.fileOrIdentifier, "Gone", 42)), types[0].name);
    // A moved plug-in is found by its file stem, also from a path written on another system.
    EXPECT_EQ (nameOf (preset ("/moved/" + effect.name + ".vst3")), effect.name);
    EXPECT_EQ (nameOf (preset ("C:\\Program Files\\Common Files\\VST3\\" + effect.name + ".vst3")), effect.name);
    // Case matters in paths and names.
    EXPECT_EQ (nameOf (preset (effect.fileOrIdentifier.toUpperCase())), "none");
    EXPECT_EQ (nameOf (preset ("/unknown/Nothing.vst3")), "none");
    EXPECT_EQ (nameOf (preset ({})), "none");
}

TEST (PresetPluginState, RoundTripThroughPresetTextAndUndecodableText)
{
    auto plugin = createFixture ("VxTestEffect");
    ASSERT_NE (plugin, nullptr);
    auto* parameter = plugin->getParameters()[0];
    parameter->setValueNotifyingHost (0.25f);

    juce::String text;
    ASSERT_TRUE (presetactions::readStateAsBase64 (*plugin, text));
    ASSERT_TRUE (text.isNotEmpty());
    juce::MemoryBlock direct;
    plugin->getStateInformation (direct);
    EXPECT_EQ (text, juce::Base64::toBase64 (direct.getData(), direct.getSize()));

    parameter->setValueNotifyingHost (0.75f);
    EXPECT_EQ (presetactions::applyStateFromBase64 (*plugin, text), presetactions::StateTransfer::applied);
    EXPECT_NEAR (parameter->getValue(), 0.25f, 1.0e-6f);

    parameter->setValueNotifyingHost (0.75f);
    EXPECT_EQ (presetactions::applyStateFromBase64 (*plugin, "not base64 !!"), presetactions::StateTransfer::undecodable);
    EXPECT_NEAR (parameter->getValue(), 0.75f, 1.0e-6f);
}
} // namespace
} // namespace vellmox::test
