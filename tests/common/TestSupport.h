#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

#include <functional>

namespace vellmox::test
{
// The bundle folder of a fixture plug-in built with the tests ("<name>.vst3").
juce::File fixtureBundle (const juce::String& name);

// The first description that the VST3 format finds in a bundle; fails the test if none.
juce::PluginDescription describeBundle (const juce::File& bundle);
juce::PluginDescription describeFixture (const juce::String& name);
// The same, through the fixture's link in ~/.vst3 (userFixtureBundle), as a restore loads it.
juce::PluginDescription describeUserFixture (const juce::String& name);

// The bundle of the product module built beside the tests.
juce::File productBundle();

// Creates a fixture instance through the real VST3 format, prepared for the given settings.
std::unique_ptr<juce::AudioPluginInstance> createFixture (const juce::String& name, double sampleRate = 44100.0, int blockSize = 512);

// Runs the message loop until the predicate holds or the time is up; returns the predicate.
bool runMessageLoopUntil (const std::function<bool()>& predicate, int timeoutMs = 5000);
void runMessageLoopFor (int milliseconds);

// The values of all parameters of an instance, in order.
std::vector<float> valuesOf (juce::AudioProcessor& processor);

// The parameter of an instance with the given name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// Closes every open alert and returns their titles, the topmost first.
juce::StringArray dismissAlerts();

// A fresh empty folder under the test's temporary HOME.
juce::File makeTempFolder (const juce::String& prefix);

// Sets an environment variable (which the fixtures and the scanner programs started meanwhile
// read) for its own lifetime.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* name, const juce::String& value);
    ~ScopedEnvironment();
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    const char* name;
};
} // namespace vellmox::test
