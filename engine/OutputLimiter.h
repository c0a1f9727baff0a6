#pragma once

#include <juce_dsp/juce_dsp.h>

// Brick-wall limiter just below full scale; the last stage of every processed block.
class OutputLimiter
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    void reset();

    static constexpr float releaseMs = 50.0f;

private:
    juce::dsp::Limiter<float> limiter;

public:
    float ceilingDb = -0.5f;

private:
    // Channels the limiter holds state for; 0 until the first prepare, when blocks pass untouched.
    int preparedChannels = 0;
};
