#pragma once

// What the preset tests need from the platform beyond tests/common/DiskEntries.h; one
// implementation per platform (tests/presets/platform/<platform>).
#include <juce_core/juce_core.h>

#include <cstdint>

namespace vellmox::test
{
// The folder inside the product's bundle that holds its module and the factory presets.
juce::File productModuleFolder();

// A file's access and modification times at the finest resolution the system keeps.
struct ExactFileTimes
{
    std::int64_t accessed = 0;
    std::int64_t modified = 0;
};

bool readExactFileTimes (const juce::File& file, ExactFileTimes& times);
bool writeExactFileTimes (const juce::File& file, const ExactFileTimes& times);

// Whether this platform's file calls remove or replace the named pipes and links to folders
// that tests/common/DiskEntries.h makes. Under Wine 8 they make them on the Unix side, where no
// Windows call (MoveFileExW, ReplaceFileW, DeleteFileW, RemoveDirectoryW) removes them.
bool unixSideEntriesCanBeReplaced();
} // namespace vellmox::test
