#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Whether a description names this module's own processor class, in whichever copy of the
// bundle it was found: the class id is the framework's fixed prefix and the module's
// manufacturer and plug-in codes, and a description carries the framework's two hashes of it.
bool describesOwnPluginClass (const juce::PluginDescription& description);

// The two hashes a scan gives this module's processor class (PluginDescription::uniqueId and
// PluginDescription::deprecatedUid).
int ownPluginClassUniqueId();
int ownPluginClassDeprecatedUid();
