#include "engine/OutputLimiter.h"

void OutputLimiter::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    limiter.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    limiter.setThreshold (ceilingDb);
    limiter.setRelease (releaseMs);
    // The framework's prepare sets the make-up gain for its default threshold, and a new
    // threshold only ramps towards its own: start the first block at the settled gain.
    limiter.reset();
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
