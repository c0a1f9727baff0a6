#pragma once

// What the library's tests need from the platform; one implementation per platform
// (platform/linux, platform/windows).
#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace vellmox::test
{
// A program's file name with the platform's suffix.
juce::String programFileName (const juce::String& name);

// Lets a copied program run (the execute bit where there is one).
bool makeExecutable (const juce::File& program);

// Leaves a program that the system refuses to run in place of the file.
bool makeUnexecutable (const juce::File& program);

// Whether the system would run the file as a program.
bool isExecutableProgram (const juce::File& file);

// Whether a program can start a helper that a kill of the program's group does not reach
// (a session of its own; under Wine a Unix program, outside the runner's job).
bool helpersCanLeaveTheGroup();

// Whether this process has any child process left, running or (on Linux) unreaped.
bool hasChildProcesses();

// Whether a process is gone or has ended (on Linux, also a zombie waiting for its parent).
bool processHasEnded (int pid);

// Whether a live process runs a scanner program (the id may have gone to another process).
bool runsScannerProgram (int pid);
void killProcess (int pid);

std::size_t residentBytes();

// Whether folder entries have names of raw bytes, which need not be text in any encoding.
bool folderNamesAreBytes();

// Folder entries with names of raw bytes, as another system leaves them: each returns whether
// it made the entry.
bool makeRawFolder (const std::string& path);
bool renameRaw (const juce::File& from, const std::string& to);
} // namespace vellmox::test
