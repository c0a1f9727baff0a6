#pragma once

#include <juce_core/juce_core.h>

// How a restored project's plug-in path is judged on this platform. Decided on the text first:
// juce::File would resolve "~", relative paths and ".." by itself.

// Whether the path names, in plain absolute form, a loadable ".vst3" inside one of the folders
// (a link placed there is followed). Linux: a bundle folder. Windows: the module inside a
// bundle (X.vst3\Contents\x86_64-win\X.vst3) or an old single-file module, a regular file;
// paths compared as Windows compares them (case-insensitive, after resolving them).
bool isPluginPathInFolders (const juce::String& path, const juce::Array<juce::File>& folders);

// Whether a crash-list entry names the same plug-in: the same path (on Windows ignoring case,
// or the bundle that holds the module), or the same real entry once links are resolved.
bool namesSamePlugin (const juce::String& crashListEntry, const juce::String& path);
