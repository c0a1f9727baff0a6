#pragma once

#include "editor/MainComponent.h"
#include "editor/platform/EditorWindowing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VellmoxProcessor;

// The plug-in's editor window. It lays the main component out at a fixed logical content size
// and scales it uniformly to the window, with the content's aspect ratio. While the hosted
// plug-in's editor is a native window, which no component transform can scale, the window is
// fixed at the content size with scale 1 and not resizable. In a host that decides only when it
// makes its window whether the window can be resized (Ardour), the editor never tells the host it
// can be resized, so that the host's window follows every content size.
class VellmoxEditor : public juce::AudioProcessorEditor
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

    // Whether the host fixes, once and for all when it makes its window, whether that window can
    // be resized, and never shrinks a window it made resizable to a smaller request (Ardour).
    static bool hostDecidesResizingOnce();

private:
    juce::AffineTransform lastTransform;
    // The platform's upkeep of the editor's windows and the windows it opens, while it exists.
    vellmox::EditorWindowService windowService;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmoxEditor)
};
