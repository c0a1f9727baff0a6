// One libFuzzer program per reader: VELLMOX_FUZZ_TARGET names the entry it runs.
#include "tests/fuzz/replay/FuzzEntries.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Set once at start-up and called for every input.
int (*entry) (const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vellmox::fuzz::useTemporaryHome();
    static juce::ScopedJuceInitialiser_GUI framework;

    for (auto& target : vellmox::fuzz::targets())
        if (std::strcmp (target.name, VELLMOX_FUZZ_TARGET) == 0)
            entry = target.run;

    // Aborts at start-up when VELLMOX_FUZZ_TARGET names no entry, so no input is sent through a
    // null pointer.
    if (entry == nullptr)
        std::abort();

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return entry (data, size);
}
