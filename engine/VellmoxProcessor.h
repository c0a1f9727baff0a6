#pragma once

#include "engine/HostedPluginSlot.h"
#include "engine/MutationEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class MainComponent;
class VellmoxProcessor;

// One parsed state block, kept until the message thread applies it.
struct RestoredState
{
    VellmoxProcessor* processor = nullptr;
    juce::PluginDescription description;
    bool hasPlugin = false;
    juce::String stateBase64;
    float intensity = 0.05f;
    // The block carried a "MUTATION" element.
    bool hasMutation = false;
    std::set<int> lockedIndices;
    int colour = 0;
    int width = 0;
    int height = 0;
};

class VellmoxProcessor : public juce::AudioProcessor
{
public:
    VellmoxProcessor();
    ~VellmoxProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Parses a state block; nothing when it is not a readable "VELLMOX" document.
    std::optional<RestoredState> readState (const void* data, int sizeInBytes);
    void applyRestoredState (const RestoredState& state);

    // The editor side, given to every processor by the code that links the editor in (the
    // module's factory function): makes the editor, and pulls an open editor's values into the
    // processor before a save. Without it a processor has no editor to show.
    struct EditorLink
    {
        std::function<juce::AudioProcessorEditor* (VellmoxProcessor&)> createEditor;
        std::function<void (MainComponent&)> pushState;
    };
    static EditorLink editorLink;

    std::function<void()> onStateRestored;
    HostedPluginSlot pluginSlot;
    MutationEngine mutationEngine;
    MainComponent* mainComponent = nullptr;
    juce::PluginDescription hostedDescription;
    bool hasHostedPlugin = false;
    int backgroundColour = 0;
    int editorWidth = 0;
    int editorHeight = 0;
    // Called before a restore replaces the hosted instance, so an open editor can first drop
    // the hosted plug-in's editor that refers to it.
    std::function<void()> onHostedInstanceWillChange;
    // The state block of a restored plug-in that could not be created (not installed here),
    // written back unchanged with its description until a plug-in is loaded or unloaded or
    // another restore arrives, so that saving such a project never loses the plug-in.
    juce::String unresolvedStateBase64;

private:
    struct Liveness
    {
        VellmoxProcessor* processor = nullptr;
    };

    void writeState (juce::MemoryBlock& destination);
    void postRestore (RestoredState state, const void* data, int sizeInBytes);
    void finishPostedRestore();

    // Cleared (on the message thread, or under its lock) when the processor goes, so that a
    // restore still waiting in the message queue finds nothing to apply to.
    std::shared_ptr<Liveness> liveness;

    // Restores posted to the message thread and not yet applied, with the latest block: a save
    // in between returns that block, so a project saved meanwhile keeps the state it was given.
    std::mutex pendingMutex;
    int pendingRestores = 0;
    juce::MemoryBlock pendingBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmoxProcessor)
};
