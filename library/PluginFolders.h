#pragma once

#include <juce_core/juce_core.h>

// What the plug-in library finds where on this platform.

// The folders this platform adds for the named format to the format's own default folders, in
// order (on Windows the VST3 folders named by ProgramFiles, ProgramFiles(x86), LOCALAPPDATA and
// APPDATA; none on Linux).
juce::Array<juce::File> platformPluginFolders (const juce::String& formatName);

// The file a scan hands to the scanner program for a plug-in entry that the listing found: the
// entry itself, or on Windows the module inside a bundle folder
// (X.vst3/Contents/x86_64-win/X.vst3), which is what the framework loads there.
juce::String pluginFileToScan (const juce::String& listedEntry);

// The scanner program's file name ("VellmoxScanner", on Windows "VellmoxScanner.exe").
const char* scannerProgramFileName() noexcept;
