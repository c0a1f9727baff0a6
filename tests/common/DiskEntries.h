#pragma once

// Entries other than plain files, and the state of entries, made and read for tests on disk.
// One implementation per platform (tests/common/linux, tests/common/windows). On Windows under
// Wine the entries that Windows cannot make there (named pipes at a path, links, names that are
// not text) are made on the Unix side, as a Linux user's files reach a plug-in through Wine.
#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vellmox::test
{
// Makes a named pipe at a path where the product expects a file.
void makePipe (const juce::File& file);

// Makes a symbolic link at the path to the target: a full path, or a path relative to the
// link's folder ("gone", "..").
void makeLink (const juce::String& target, const juce::File& link);

// Whether a link to a regular file can be told from the file itself (not under Wine, which opens
// a Unix link to a file as that file whatever a program asks, and shows it as one).
bool linksToFilesAreSeen();

// Whether the platform's own file calls remove or replace the named pipes and links made here.
// Not under Wine, which makes them on the Unix side, where no Windows call (MoveFileExW,
// ReplaceFileW, DeleteFileW, RemoveDirectoryW) removes them.
bool pipesAndLinksCanBeReplaced();

// Removes a file or folder with all it holds, links not followed, whatever kinds of entries it
// holds (Windows under Wine: on the Unix side, since Windows calls there cannot remove a link
// to a device).
void removeTree (const juce::File& file);

// Whether an entry is a named pipe (a link is not followed).
bool isPipe (const juce::File& file);

// Opens the pipe for writing without waiting, and closes it again: a reader blocked in opening
// or reading it goes on.
void releasePipe (const juce::File& pipe);

// Whether entries have POSIX permission bits (none on Windows).
bool entriesHaveModeBits();

// The permission bits of an entry itself (a link is not followed); only where entries have them.
mode_t modeOf (const juce::File& file);

// Sets an entry's permission bits, and the creation mask (giving the one before); only where
// entries have them.
void setMode (const juce::File& file, mode_t mode);
mode_t setCreationMask (mode_t mask);

// Whether there is an entry at the path, of whatever kind (a link is not followed).
bool entryExists (const juce::File& file);

// Sets both times of an entry (not following a link) to some seconds ago.
void age (const juce::File& file, int seconds);

// The finest step of a file's modification time that the system keeps, in nanoseconds (Linux:
// 1; Windows: 100).
long fileTimeStepNs();

// Sets both times of a file to the second (since 1970) and nanosecond given, as finely as the
// system keeps them.
void setTimes (const juce::File& file, std::int64_t seconds, long nanoseconds);

// A device that reads without end, as a full path a link can point to.
juce::String endlessDevicePath();

// Makes a file (or a folder) in the folder whose name is the given bytes, which need not be
// valid UTF-8 (Windows: each byte above 0x7f becomes an unpaired surrogate, U+DC00 plus the
// byte). False where the system refuses such names (as Wine does), so that no entry has one.
// Any other failure fails the test.
bool makeEntryNamedByBytes (const juce::File& folder, const std::string& name, bool asFolder);
} // namespace vellmox::test
