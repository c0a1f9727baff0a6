#pragma once

#include "engine/OutputLimiter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vellmox::test
{
// A deterministic test signal with peaks below full scale (scale > 1 drives it above).
inline juce::AudioBuffer<float> makeSignal (int channels, int samples, float scale = 0.6f, int offset = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, scale * std::sin (0.031f * (float) (i + offset) * (float) (ch + 1)));

    return buffer;
}

// What a freshly prepared output limiter makes of a series of blocks.
struct ReferenceLimiter
{
    ReferenceLimiter (double sampleRate, int blockSize) { limiter.prepare (sampleRate, blockSize, 2); }

    juce::AudioBuffer<float> run (juce::AudioBuffer<float> block)
    {
        limiter.process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
        return block;
    }

    OutputLimiter limiter;
};

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels, int fromSample = 0)
{
    float difference = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
        for (int i = fromSample; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return difference;
}

// The fixture's report of what it saw while processing (a child of its own state). A hosted
// VST3 instance wraps the plug-in's block in base-64 inside the host's own XML.
inline std::unique_ptr<juce::XmlElement> fixtureDiagnostics (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (outer == nullptr)
        return {};

    if (auto* component = outer->getChildByName ("IComponent"))
    {
        juce::MemoryBlock inner;

        if (inner.fromBase64Encoding (component->getAllSubText().trim()))
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize()))
                if (auto* diag = xml->getChildByName ("DIAG"))
                    return std::make_unique<juce::XmlElement> (*diag);
    }

    return {};
}
} // namespace vellmox::test
