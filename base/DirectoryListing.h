#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace vellmox
{
// Whether the bytes are well-formed UTF-8: no stray continuation or lead bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8 (const char* bytes, size_t length) noexcept;

struct DirectoryEntry
{
    juce::File file;
    // Both follow links: a link to a folder counts as a folder.
    bool isDirectory = false;
    bool isFile = false;
};

// The folders and regular files of one folder, without "." and "..", sorted by name; pipes,
// devices, sockets and dangling links are left out. An entry whose name is not valid UTF-8 is
// left out too: no String is ever made from its bytes. A folder that cannot be read gives nothing.
std::vector<DirectoryEntry> listDirectory (const juce::File& folder);

// Only the folders (or only the files) of listDirectory.
juce::Array<juce::File> listSubfolders (const juce::File& folder);
juce::Array<juce::File> listFiles (const juce::File& folder);

// Every entry whose name ends in the extension (compared ignoring case) under the folders of
// the path, searched through sub-folders that do not end in it. Links are followed, but each
// real folder is visited once and each real entry listed once (by device and inode), so link
// loops end. shouldStop is asked before each folder and each entry; when it says yes the
// search ends with what it has found so far.
juce::StringArray findEntriesWithExtension (const juce::FileSearchPath& path, const juce::String& extension,
                                            const std::function<bool()>& shouldStop = {});
} // namespace vellmox
