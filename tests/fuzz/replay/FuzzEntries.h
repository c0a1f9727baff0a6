#pragma once

// One entry per reader of outside input, fed by the fuzz targets (tests/fuzz/targets) and by
// the replay test, which runs every stored input through the ordinary sanitizer build.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellmox::fuzz
{
// Makes a private HOME for programs that have none of their own (the fuzz targets).
void useTemporaryHome();

int hostState (const uint8_t* data, size_t size);
int presetFile (const uint8_t* data, size_t size);
int favourites (const uint8_t* data, size_t size);
int knownList (const uint8_t* data, size_t size);
int scannerOutput (const uint8_t* data, size_t size);
int nameTable (const uint8_t* data, size_t size);

struct Target
{
    const char* name; // also the folder of its inputs: tests/fuzz/corpus/<name>
    int (*run) (const uint8_t*, size_t);
};

const std::vector<Target>& targets();
} // namespace vellmox::fuzz
