#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The pill-shaped lock switch of a parameter row; on = locked.
class LockToggleButton : public juce::Button
{
public:
    LockToggleButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockToggleButton)
};

// One line of the parameter panel: the parameter's display text and its lock switch, which is
// the only store of the parameter's lock state.
class ParameterRowComponent : public juce::Component
{
public:
    ParameterRowComponent (const juce::String& name, const juce::String& displayText, int parameterIndex);
    ~ParameterRowComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (ParameterRowComponent&, const juce::ModifierKeys&)> onClicked;
    std::function<void (ParameterRowComponent&, bool locked)> onLockChanged;
    const juce::String name;
    const juce::String lowerName;
    LockToggleButton lockSwitch;
    juce::Label label;
    const int parameterIndex;
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterRowComponent)
};
