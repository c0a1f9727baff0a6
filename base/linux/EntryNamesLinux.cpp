/*
 * On Linux any name counts as ordinary and comes back unchanged.
 */
#include "base/EntryNames.h"

namespace vellmox
{
bool isOrdinaryEntryName (const juce::String&) { return true; }

juce::String makeOrdinaryEntryName (const juce::String& name) { return name; }
} // namespace vellmox
