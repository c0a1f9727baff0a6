#include "engine/OutputLimiter.h"

void OutputLimiter::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    limiter.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    limiter.setThreshold (ceilingDb);
    limiter.setRelease (releaseMs);
    preparedChannels = numChannels;
}

void OutputLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, preparedChannels);

    if (numChannels <= 0 || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void OutputLimiter::reset()
{
    limiter.reset();
}
