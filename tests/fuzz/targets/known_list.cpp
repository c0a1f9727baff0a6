/*
 * A libFuzzer program that gives itself a private HOME, then feeds every input to the known-list
 * reader.
 */
#include "tests/fuzzreplay/FuzzEntries.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vellmox::fuzz::useTemporaryHome();
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return vellmox::fuzz::knownList (data, size);
}
