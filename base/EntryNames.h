#pragma once

#include <juce_core/juce_core.h>

namespace vellmox
{
// Whether this platform's file system takes the name as one ordinary entry of a folder, beyond
// the checks every platform makes (no separator, not "." or ".."). Linux: always. Windows: not
// a device name Windows reserves (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an
// extension), no name ending in a dot or a space, no stream (':'), none of / < > " | ? * and no
// control character.
bool isOrdinaryEntryName (const juce::String& name);

// The name, changed as little as possible so that isOrdinaryEntryName holds for it; on Linux
// the name itself. Meant for names that are already clean of separators and punctuation.
juce::String makeOrdinaryEntryName (const juce::String& name);
} // namespace vellmox
