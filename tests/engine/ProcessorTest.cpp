// The processor itself: its buses, programs and the latency a host sees.
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// When outputEnabled is false, the output bus is replaced by a disabled set.
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool outputEnabled;
    bool accepted;
};
} // namespace

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Only mono to mono and stereo to stereo are accepted. Mismatched sets, surround sets and a
    // disabled output are all refused.
    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true, true },
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), true, false },
        { Set::stereo(), Set::mono(), true, false },
        { Set::quadraphonic(), Set::quadraphonic(), true, false },
        { Set::create5point1(), Set::create5point1(), true, false },
        { Set::stereo(), Set::stereo(), false, false },
    };

    // One processor serves every case, because checkBusesLayoutSupported only answers the question
    // and leaves the current layout as it is.
    VellmoxProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.outputEnabled ? c.output : Set::disabled());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << (c.outputEnabled ? c.output.getDescription() : juce::String ("disabled"));
    }
}

TEST (Processor, PresentsOneUnnamedProgramAndMidiInput)
{
    VellmoxProcessor processor;
    EXPECT_EQ (processor.getName(), "Vellmox FX");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // The processor exposes no parameters of its own, and its default layout is stereo in and
    // stereo out.
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, HostSeesTheHostedPluginsLatency)
{
    VellmoxProcessor processor;
    // The processor is prepared before any load, so the hosted plug-in runs at 48 kHz with
    // 256-sample blocks.
    processor.prepareToPlay (48000.0, 256);
    juce::String error;

    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxLatency"), error)) << error;
    // The VxLatency fixture reports 256 samples, and the processor passes that value on to the
    // host.
    EXPECT_EQ (processor.getLatencySamples(), 256);

    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // VxLatency is loaded again so that the unload has a nonzero latency to clear back to 0.
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxLatency"), error)) << error;
    processor.pluginSlot.unload();
    EXPECT_EQ (processor.getLatencySamples(), 0);
}
