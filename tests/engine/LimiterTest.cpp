/*
 * Checks OutputLimiter against silence, against peaks far above full scale, and against blocks
 * whose channel count differs from the prepared one. Re-preparing is tested by comparing a reused
 * limiter with a fresh one. The output is compared sample for sample with an independently
 * configured juce::dsp::Limiter at a -0.5 dB threshold and 50 ms release. A final test runs a
 * whole VellmoxProcessor and checks that its first activation starts at the settled level. Every
 * test goes through the helper limited, which works on a copy, so one input can feed several
 * limiters.
 */
#include "engine/OutputLimiter.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// The buffer is taken by value and the processed copy is returned, so the caller's input stays
// intact and can be reused, as in the loop that feeds one input to two limiters.
juce::AudioBuffer<float> limited (OutputLimiter& limiter, juce::AudioBuffer<float> buffer)
{
    limiter.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    return buffer;
}
} // namespace

TEST (OutputLimiter, SilenceStaysSilentAndPeaksStayWithinFullScale)
{
    OutputLimiter limiter;
    limiter.prepare (48000.0, 512, 2);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    // An all-zero block must come out exactly zero, not just small.
    EXPECT_EQ (limited (limiter, silence).getMagnitude (0, 512), 0.0f);

    juce::AudioBuffer<float> loud = makeSignal (2, 512, 40.0f);
    // Spikes of plus and minus 1000 on different channels and samples test both polarities far
    // above full scale.
    loud.setSample (0, 10, 1000.0f);
    loud.setSample (1, 11, -1000.0f);
    const auto out = limited (limiter, loud);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (out.getMagnitude (ch, 0, 512), 1.0f);
}

TEST (OutputLimiter, MonoBlockRunsOnTheStereoPreparedLimiter)
{
    OutputLimiter limiter;
    limiter.prepare (44100.0, 256, 2);
    // A one-channel block on a limiter prepared for two channels must still be limited.
    const auto out = limited (limiter, makeSignal (1, 256, 3.0f));
    EXPECT_LE (out.getMagnitude (0, 0, 256), 1.0f);
    // A peak above 0.5 shows that the mono block was limited rather than muted.
    EXPECT_GT (out.getMagnitude (0, 0, 256), 0.5f);
}

TEST (OutputLimiter, ReprepareAtAnotherRateBehavesLikeAFreshLimiter)
{
    OutputLimiter reused;
    reused.prepare (44100.0, 512, 2);
    limited (reused, makeSignal (2, 512, 5.0f));
    // The limiter is reset and then prepared at a new rate, which is the sequence a host uses on a
    // rate change.
    reused.reset();
    reused.prepare (96000.0, 512, 2);

    OutputLimiter fresh;
    fresh.prepare (96000.0, 512, 2);

    // Once both have settled on the same signal, they limit alike.
    juce::AudioBuffer<float> a, b;
    // Forty blocks of 512 samples (20480 samples) give state left over from the 44.1 kHz run time
    // to decay before the outputs are compared.
    for (int i = 0; i < 40; ++i)
    {
        const auto input = makeSignal (2, 512, 2.5f, i * 512);
        a = limited (reused, input);
        b = limited (fresh, input);
    }
    EXPECT_LT (maxDifference (a, b, 2), 1.0e-4f);
    // The ceiling is still -0.5 dB after re-preparing.
    EXPECT_FLOAT_EQ (reused.ceilingDb, -0.5f);
}

TEST (OutputLimiter, BlocksBeforeTheFirstPrepareAndWiderBlocksAreSafe)
{
    OutputLimiter unprepared;
    const auto input = makeSignal (2, 64, 2.0f);
    // Before prepare, the limiter passes the input through bit for bit.
    EXPECT_EQ (maxDifference (limited (unprepared, input), input, 2), 0.0f);

    OutputLimiter limiter;
    limiter.prepare (44100.0, 64, 2);
    // A four-channel block on a limiter prepared for two channels must not fail; only channel 0 is
    // checked for the ceiling.
    const auto wide = limited (limiter, makeSignal (4, 64, 2.0f));
    EXPECT_LE (wide.getMagnitude (0, 0, 64), 1.0f);
}

// The wrapper against the framework's limiter set up independently: -0.5 dB, 50 ms.
TEST (OutputLimiter, LimitsLikeTheFrameworkLimiterAtItsCeilingAndRelease)
{
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        OutputLimiter limiter;
        limiter.prepare (sampleRate, 256, 2);

        juce::dsp::Limiter<float> expected;
        expected.prepare ({ sampleRate, 256, 2 });
        expected.setThreshold (-0.5f);
        expected.setRelease (50.0f);
        // The reference is reset after it is configured, so both limiters start from the same
        // envelope state.
        expected.reset();

        // Loud bursts and quiet gaps, so that both the ceiling and the release show.
        for (int i = 0; i < 200; ++i)
        {
            // With i % 40 < 10, blocks 0–9, 40–49 and so on are loud at 3.0 and the rest are quiet
            // at 0.2, which gives five bursts over 200 blocks.
            auto input = makeSignal (2, 256, i % 40 < 10 ? 3.0f : 0.2f, i * 256);
            auto reference = input;
            juce::dsp::AudioBlock<float> block (reference);
            expected.process (juce::dsp::ProcessContextReplacing<float> (block));

            // The comparison demands exact equality, so the wrapper may add no gain or processing
            // of its own around the framework limiter.
            ASSERT_EQ (maxDifference (limited (limiter, input), reference, 2), 0.0f) << "block " << i;
        }
    }
}

// Inserting the module must not click: from the first block of a new processor's first
// activation, a steady sine leaves at the level it settles at.
TEST (OutputLimiter, FirstActivationOfAFreshProcessorStartsAtTheSettledLevel)
{
    struct Case { double sampleRate; int blockSize; };

    for (const auto& c : { Case { 44100.0, 512 }, Case { 48000.0, 64 }, Case { 96000.0, 1024 } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize) + " samples");
        VellmoxProcessor processor; // nothing hosted
        processor.prepareToPlay (c.sampleRate, c.blockSize);

        // -18 dB is a gain of about 0.126, well below the ceiling.
        const auto amplitude = juce::Decibels::decibelsToGain (-18.0f);
        // The loop rounds up to whole blocks. At 44100 Hz with 512-sample blocks it runs 87
        // blocks, and the last one extends past one second.
        const auto total = (int) c.sampleRate; // one second
        std::vector<float> peaks; // per block, over both channels
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += c.blockSize)
        {
            juce::AudioBuffer<float> block (2, c.blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    block.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (start + i) / c.sampleRate));

            processor.processBlock (block, midi);
            peaks.push_back (block.getMagnitude (0, c.blockSize));
        }

        // The last quarter second is settled.
        const auto settledFrom = peaks.size() - peaks.size() / 4;
        const auto settled = *std::max_element (peaks.begin() + (std::ptrdiff_t) settledFrom, peaks.end());
        ASSERT_GT (settled, 0.0f);
        // The framework limiter's make-up gain at a -0.5 dB threshold, as the README gives it.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (settled), -18.0f + 4.25f, 0.1f);

        // No block, the first included, may peak more than 0.5 dB above the settled level; an
        // initial overshoot would be the click.
        for (size_t b = 0; b < peaks.size(); ++b)
            ASSERT_LE (juce::Decibels::gainToDecibels (peaks[b] / settled), 0.5f) << "block " << b;

        processor.releaseResources();
    }
}
