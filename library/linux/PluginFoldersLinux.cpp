/*
 * Linux adds no plug-in folders, scans each listed entry unchanged, and names the scanner program.
 */
#include "library/PluginFolders.h"

juce::Array<juce::File> platformPluginFolders (const juce::String&) { return {}; }

juce::String pluginFileToScan (const juce::String& listedEntry) { return listedEntry; }

const char* scannerProgramFileName() noexcept { return "VellmoxScanner"; }
