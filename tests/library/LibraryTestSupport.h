#pragma once

#include "tests/common/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vellmox::test
{
// The product's module file inside its bundle, with the real scanner in its Resources folder.
juce::File productModuleFile();

// The stand-in scanner program built with the fixtures.
juce::File standInScanner();

// A fixture file of the library's own fixtures (VELLMOX_FIXTURE_DIR/library/...).
juce::File libraryFixture (const juce::String& relativePath);

// Places a VST3 bundle in a folder under a (new) bundle name, hard-linking its module file.
juce::File installBundle (const juce::File& bundle, const juce::File& folder, const juce::String& newName = {});

// Copies a program to a place, keeping it executable.
void installProgram (const juce::File& program, const juce::File& destination);

// Whether this process has any child process left, running or unreaped.
bool hasChildProcesses();

// Whether a process is gone or has ended (a zombie waiting for its parent).
bool processHasEnded (int pid);
} // namespace vellmox::test
