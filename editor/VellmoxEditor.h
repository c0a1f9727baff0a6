#pragma once

#include "editor/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VellmoxProcessor;

class VellmoxEditor : public juce::AudioProcessorEditor
{
public:
    explicit VellmoxEditor (VellmoxProcessor& processor);
    ~VellmoxEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 540;

private:
    MainComponent mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmoxEditor)
};
