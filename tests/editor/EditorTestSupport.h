#pragma once

#include "editor/params/ParameterRowComponent.h"
#include "tests/common/FakePluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vellmox::test
{
// A parameter whose name, value text, unit and kind the test chooses.
struct ChosenParameter : public juce::HostedAudioProcessorParameter
{
    ChosenParameter (juce::String n, juce::String valueText = {}, juce::String unit = {}, bool boolean = false)
        : name (std::move (n)), text (std::move (valueText)), label (std::move (unit)), boolean_ (boolean) {}

    juce::String getParameterID() const override { return name; }
    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return label; }
    juce::String getText (float, int) const override { return text; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    bool isBoolean() const override { return boolean_; }

    juce::String name, text, label;
    bool boolean_;
    float value = 0.0f;
};

// A plug-in instance that only carries parameters of chosen names.
class ChosenInstance : public ParameterOnlyInstance
{
public:
    ChosenInstance() = default;

    explicit ChosenInstance (const juce::StringArray& names)
    {
        for (auto& n : names)
            add (n);
    }

    ChosenParameter& add (const juce::String& name, const juce::String& text = {}, const juce::String& label = {}, bool boolean = false)
    {
        auto p = std::make_unique<ChosenParameter> (name, text, label, boolean);
        auto& ref = *p;
        addHostedParameter (std::move (p));
        return ref;
    }

    const juce::String getName() const override { return "Chosen"; }
};

// Rows for a list of names, indexed in order.
inline juce::OwnedArray<ParameterRowComponent> makeRows (const juce::StringArray& names)
{
    juce::OwnedArray<ParameterRowComponent> rows;

    for (int i = 0; i < names.size(); ++i)
        rows.add (new ParameterRowComponent (names[i], names[i], i));

    return rows;
}

// Puts a component on the desktop (under Xvfb) for the lifetime of the object.
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c, int w, int h) : component (c)
    {
        component.setSize (w, h);
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    juce::Component& component;
};

// A real press and release through the window's peer, at a point of a component on the desktop.
inline void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods = {})
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();

    if (peer == nullptr)
        return;

    static juce::int64 clock = juce::Time::currentTimeMillis();
    clock += 1000;  // far apart, so no two presses make a double-click
    const auto pos = top->getLocalPoint (&target, local).toFloat();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::ModifierKeys::currentModifiers = down;
    peer->handleMouseEvent (source, pos, down, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, clock);
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (source, pos, mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, clock + 10);
    juce::ModifierKeys::currentModifiers = {};
}

inline void clickCentre (juce::Component& target, juce::ModifierKeys mods = {})
{
    click (target, target.getLocalBounds().getCentre(), mods);
}
} // namespace vellmox::test
