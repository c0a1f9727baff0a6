/*
 * Finds which known plugin type a preset refers to, and moves a plugin's state to and from base64
 * text. Calls into the plugin are wrapped so that any exception becomes a failure result instead
 * of escaping.
 */
#include "editor/presets/PresetActions.h"

namespace presetactions
{
juce::String pluginFileStem (const juce::String& path)
{
    // Takes the last separator of either kind, so both "/" and "\" paths work. For example,
    // "C:\VST\Synth.vst3" gives "Synth".
    const auto cut = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto fileName = path.substring (cut + 1);
    const auto dot = fileName.lastIndexOfChar ('.');
    // dot > 0 keeps a name that starts with its only dot, such as ".synth", whole.
    return dot > 0 ? fileName.substring (0, dot) : fileName;
}

// Tries, in order: path plus class name and uid, then class anywhere, then path alone, then file
// stem against name or descriptive name. In each case the first match in types order wins.
const juce::PluginDescription* findPluginType (const juce::Array<juce::PluginDescription>& types,
                                               const PresetManager::Preset& preset)
{
    auto first = [&types] (auto&& matches) -> const juce::PluginDescription*
    {
        for (auto& type : types)
            if (matches (type))
                return &type;

        return nullptr;
    };

    if (preset.pluginClass.isNotEmpty())
    {
        auto isClass = [&preset] (const juce::PluginDescription& t)
        {
            return t.name == preset.pluginClass && t.uniqueId == preset.pluginClassUid;
        };

        if (auto* found = first ([&] (const juce::PluginDescription& t) { return t.fileOrIdentifier == preset.pluginPath && isClass (t); }))
            return found;

        if (auto* found = first (isClass))
            return found;
    }

    if (auto* found = first ([&] (const juce::PluginDescription& t) { return t.fileOrIdentifier == preset.pluginPath; }))
        return found;

    const auto stem = pluginFileStem (preset.pluginPath);

    // An empty path gives an empty stem, which could otherwise match a type with an empty name.
    if (stem.isEmpty())
        return nullptr;

    return first ([&stem] (const juce::PluginDescription& t) { return t.name == stem || t.descriptiveName == stem; });
}

// Returns false only when the plugin throws. An empty state returns true with an empty string.
bool readStateAsBase64 (juce::AudioPluginInstance& plugin, juce::String& base64)
{
    juce::MemoryBlock state;
    base64.clear();

    try
    {
        plugin.getStateInformation (state);
    }
    catch (...)
    {
        return false;
    }

    if (! state.isEmpty())
        base64 = juce::Base64::toBase64 (state.getData(), state.getSize());

    return true;
}

StateTransfer applyStateFromBase64 (juce::AudioPluginInstance& plugin, const juce::String& base64)
{
    juce::MemoryOutputStream decoded (256);

    // Text that is not valid base64 never reaches the plugin.
    if (! juce::Base64::convertFromBase64 (decoded, base64))
        return StateTransfer::undecodable;

    try
    {
        plugin.setStateInformation (decoded.getData(), (int) decoded.getDataSize());
    }
    catch (...)
    {
        return StateTransfer::pluginThrew;
    }

    return StateTransfer::applied;
}
} // namespace presetactions
