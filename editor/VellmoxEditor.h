#pragma once

#include "editor/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VellmoxProcessor;

// The plug-in's editor window. It lays the main component out at a fixed logical content size
// and scales it uniformly to the window, with the content's aspect ratio. While the hosted
// plug-in's editor is a native window, which no component transform can scale, the window is
// fixed at the content size with scale 1 and not resizable.
class VellmoxEditor : public juce::AudioProcessorEditor,
                      private juce::Timer
{
public:
    explicit VellmoxEditor (VellmoxProcessor& processor);
    ~VellmoxEditor() override;

    void resized() override;

    void setContentSize (int w, int h, bool applySize);

    // The size fitted into the primary display's user area (only ever scaled down); the
    // size itself without any display.
    static juce::Point<int> fitToDisplay (int w, int h);
    static juce::Point<int> fitToDisplay (int w, int h, juce::Rectangle<int> userArea);

    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 540;

    VellmoxProcessor& processor;
    std::unique_ptr<MainComponent> mainComponent;
    int contentWidth = defaultWidth;
    int contentHeight = defaultHeight;

    // The size mode last applied by setContentSize: fixed at the content size, or scaled.
    bool fixedSize = false;

    // The pauses before each confirmation of a new size request to the host.
    static constexpr int confirmationDelaysMs[] = { 50, 200, 750 };

private:
    void timerCallback() override;

    juce::AffineTransform lastTransform;
    int confirmationsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmoxEditor)
};
