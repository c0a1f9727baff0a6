#pragma once

#include "engine/OutputLimiter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

// Owns the one hosted plug-in and hands it to the audio thread without locks: whoever changes
// the instance first withdraws it (suspendAudio) and waits until the audio thread has let go.
class HostedPluginSlot
{
public:
    HostedPluginSlot();
    ~HostedPluginSlot();

    // Host activation thread. A rate counts only when finite and above 0, a block only when it
    // holds at least 2 samples; otherwise the last real ones stay.
    void prepare (double newSampleRate, int newBlockSize);
    void release();

    // Audio thread.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Message thread.
    bool loadFromDescription (const juce::PluginDescription& description, juce::String& errorMessage);
    void unload();
    void suspendAudio();
    void resumeAudio();
    // The hosted plug-in's editor, or a generic one when it has none; null when nothing is
    // hosted, an editor of it is still open, or it threw (the message says what).
    std::unique_ptr<juce::AudioProcessorEditor> createEditor();
    std::unique_ptr<juce::AudioProcessorEditor> createEditor (juce::String& errorMessage);

    std::function<void (int)> onLatencyChanged;
    // Told the new generation whenever the hosted instance is replaced or removed.
    std::function<void (juce::uint64)> onInstanceChanged;

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::atomic<juce::AudioPluginInstance*> activeInstance { nullptr };
    std::atomic<bool> isProcessing { false };
    juce::AudioBuffer<float> scratchBuffer;
    int requiredChannels = 0;
    OutputLimiter limiter;
    juce::MidiMessageCollector midiCollector;
    // The last real settings of a host activation.
    double sampleRate = 44100.0;
    int blockSize = 512;
    int latencySamples = 0;
    // Counts instance changes, so that anything captured from one instance is never applied to
    // another that happens to live at the same address.
    juce::uint64 instanceGeneration = 0;

private:
    // Empty when the instance is ready; otherwise what it threw.
    juce::String prepareInstance();
    void queuePanicMessages();
    void withdrawInstance();

    bool instanceIsPrepared = false;
    void instanceChanged();

    JUCE_DECLARE_NON_COPYABLE (HostedPluginSlot)
};
