#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VellmoxProcessor;

// The editor's content. It pushes the editor's values into the processor before every state
// save and refreshes itself from the processor after every restore.
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (VellmoxProcessor& processor);
    ~MainComponent() override;

    void pushStateToProcessor();
    void refreshFromProcessor();

private:
    VellmoxProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
