#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <vector>

// The values of all parameters of one hosted instance, in parameter-array order.
struct ParameterSnapshot
{
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
    };

    std::vector<Entry> entries;
};

// Moves the hosted plug-in's unlocked parameters by random steps, with five steps of undo and
// redo. Parameters that the plug-in marks read-only or hidden are never written. Message thread
// only.
class MutationEngine
{
public:
    static constexpr int maxHistory = 5;
    static const juce::StringArray protectedParameterWords;

    int mutate (juce::AudioPluginInstance* instance);
    int mutateMatching (juce::AudioPluginInstance* instance, const juce::StringArray& keywords);
    void undo (juce::AudioPluginInstance* instance);
    void redo (juce::AudioPluginInstance* instance);
    static ParameterSnapshot captureSnapshot (juce::AudioPluginInstance* instance);

    // The histories belong to one generation of the hosted instance; a new generation empties them.
    void setInstanceGeneration (juce::uint64 generation);

    // Whether the intensity was restored with a state, chosen in an editor or set to anything
    // but the engine's default.
    bool hasChosenIntensity() const noexcept { return intensityChosen || intensity != defaultIntensity; }

    static constexpr float defaultIntensity = 0.05f;
    float intensity = defaultIntensity;
    // Set by a restore that carries an intensity and by an editor that sets one.
    bool intensityChosen = false;
    std::set<int> lockedIndices;
    std::vector<ParameterSnapshot> undoStack;
    std::vector<ParameterSnapshot> redoStack;
    juce::Random random;

private:
    void recordStep (juce::AudioPluginInstance* instance);
    void randomStep (juce::AudioProcessorParameter& parameter);
    static void pushLimited (std::vector<ParameterSnapshot>& stack, ParameterSnapshot snapshot);
    static void applySnapshot (const juce::AudioPluginInstance& instance, const ParameterSnapshot& snapshot);

    juce::uint64 historyGeneration = 0;
};
