// Every stored fuzz input (seeds and every input that ever failed) through the same entries as
// the fuzz targets, in the ordinary sanitizer build: a crash or sanitizer report fails here.
#include "tests/fuzz/replay/FuzzEntries.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (FuzzReplay, EveryStoredInputOfEveryReaderRunsClean)
{
    const auto corpora = juce::File (VELLMOX_SOURCE_DIR).getChildFile ("tests/fuzz/corpus");

    for (auto& target : vellmox::fuzz::targets())
    {
        const auto inputs = corpora.getChildFile (target.name).findChildFiles (juce::File::findFiles, false);
        EXPECT_FALSE (inputs.isEmpty()) << "no stored inputs for " << target.name;

        for (auto& input : inputs)
        {
            SCOPED_TRACE (input.getFullPathName().toStdString());
            juce::MemoryBlock data;
            ASSERT_TRUE (input.loadFileAsData (data));
            EXPECT_EQ (target.run (static_cast<const uint8_t*> (data.getData()), data.getSize()), 0);
        }
    }
}
