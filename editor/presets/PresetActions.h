#pragma once

#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The parts of the editor's preset actions that need no editor: finding a preset's plug-in
// among the scanned types, and reading and writing a hosted plug-in's state as preset text.
namespace presetactions
{
// The file name of a plug-in path without its extension. Paths written on another system
// ("C:\Plugins\X.vst3") split at "\" as well as at "/".
juce::String pluginFileStem (const juce::String& path);

// The scanned type a preset names, or nullptr. A recorded class (name and uid) is matched
// first, at the preset's path and then anywhere (a module moved and scanned again); then the
// first type at exactly the preset's path; then the first type whose name or descriptive name
// is the path's file stem.
const juce::PluginDescription* findPluginType (const juce::Array<juce::PluginDescription>& types,
                                               const PresetManager::Preset& preset);

// The plug-in's state as standard Base64 (empty when it has none); false when the plug-in
// threw while giving it.
bool readStateAsBase64 (juce::AudioPluginInstance& plugin, juce::String& base64);

enum class StateTransfer { applied, undecodable, pluginThrew };

// Gives the plug-in a state read from preset text. The caller withdraws the plug-in from audio
// around the call.
StateTransfer applyStateFromBase64 (juce::AudioPluginInstance& plugin, const juce::String& base64);
} // namespace presetactions
