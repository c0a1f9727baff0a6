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
} // namespace vellmox::test
