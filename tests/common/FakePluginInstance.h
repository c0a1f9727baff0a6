#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vellmox::test
{
// An in-process plug-in instance that does nothing but carry the parameters a test gives it.
class ParameterOnlyInstance : public juce::AudioPluginInstance
{
public:
    // Only the name and format are set; every other field keeps whatever the caller's description
    // already held.
    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = getName();
        description.pluginFormatName = "Fake";
    }

    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // There is a single program at index 0, so the program-changing calls below have nothing to
    // do.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // No state is kept: a saved block stays empty and a restored one is ignored.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Plain float parameters named by the test, for logic that only needs parameter objects
// (names and values) and not a real plug-in's processing.
class FakePluginInstance : public ParameterOnlyInstance
{
public:
    struct Parameter : public juce::AudioPluginInstance::HostedParameter
    {
        Parameter (juce::String idIn, juce::String nameIn, float initial) : id (std::move (idIn)), name (std::move (nameIn)), value (initial) {}

        juce::String getParameterID() const override { return id; }
        float getValue() const override { return value; }
        void setValue (float newValue) override { value = newValue; }
        // The default is 0.5 whatever the initial value, so a parameter built with initialValue
        // 0.2 still reports 0.5 as its default.
        float getDefaultValue() const override { return 0.5f; }
        // The name is cut to maximumLength characters: "Cutoff" with a length of 3 gives "Cut".
        juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
        juce::String getLabel() const override { return {}; }
        // Text is parsed as a plain float with no range check, so "0.75" gives 0.75 and "3" gives
        // 3.
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

        juce::String id, name;
        float value;
    };

    // IDs are "p" plus the index ("p0", "p1", …) and names come from nameOf (by default "Param 0",
    // …). Every parameter starts at initialValue, and the parameter order matches the index.
    explicit FakePluginInstance (int numParameters,
                                 const std::function<juce::String (int)>& nameOf = [] (int i) { return "Param " + juce::String (i); },
                                 float initialValue = 0.5f)
    {
        for (int i = 0; i < numParameters; ++i)
            addHostedParameter (std::make_unique<Parameter> ("p" + juce::String (i), nameOf (i), initialValue));
    }

    // The index must lie in [0, numParameters), since getParameters() is indexed directly.
    float valueOf (int index) const { return getParameters()[index]->getValue(); }
    void setValueOf (int index, float value) { getParameters()[index]->setValue (value); }
};
} // namespace vellmox::test
