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

// The framework's VST3 hosting wraps a plug-in's own state block in base-64 inside XML of its
// own ("IComponent"). The plug-in's block, read as XML; null when it is none.
inline std::unique_ptr<juce::XmlElement> componentStateXml (const juce::MemoryBlock& hostBlock)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;

    if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText().trim()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
}

inline std::unique_ptr<juce::XmlElement> componentStateXml (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return componentStateXml (state);
}

// The block that such a host hands to setStateInformation to give the plug-in this state.
inline juce::MemoryBlock hostStateBlock (const juce::XmlElement& componentXml)
{
    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (componentXml, componentState);
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock hostBlock;
    juce::AudioProcessor::copyXmlToBinary (hostState, hostBlock);
    return hostBlock;
}

// The fixture's report of what it saw while processing (a child of its own state).
inline std::unique_ptr<juce::XmlElement> fixtureDiagnostics (juce::AudioProcessor& instance)
{
    const auto xml = componentStateXml (instance);
    auto* diag = xml != nullptr ? xml->getChildByName ("DIAG") : nullptr;
    return diag != nullptr ? std::make_unique<juce::XmlElement> (*diag) : nullptr;
}
} // namespace vellmox::test
