#include "engine/HostedPluginSlot.h"

#include <cmath>
#include <thread>

namespace
{
// The text of whatever a hosted plug-in threw.
juce::String describeThrow (std::exception_ptr thrown)
{
    try
    {
        std::rethrow_exception (thrown);
    }
    catch (const std::exception& e)
    {
        return juce::String::fromUTF8 (e.what());
    }
    catch (...)
    {
    }

    return "unknown exception";
}
} // namespace

HostedPluginSlot::HostedPluginSlot()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    midiCollector.reset (sampleRate);
}

HostedPluginSlot::~HostedPluginSlot()
{
    suspendAudio();

    if (instance != nullptr)
    {
        instance->releaseResources();
        instance.reset();
    }
}

void HostedPluginSlot::prepare (double newSampleRate, int newBlockSize)
{
    // A host that activates before it sets up processing passes no rate or block (0, or a block
    // of 1): the hosted plug-in keeps the last real settings rather than impossible ones.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    if (newBlockSize >= 2)
        blockSize = newBlockSize;

    midiCollector.reset (sampleRate);
    limiter.prepare (sampleRate, blockSize, 2);

    // An instance that failed to prepare is not handed to the audio thread; the next
    // activation tries again.
    if (prepareInstance().isEmpty())
        resumeAudio();
}

void HostedPluginSlot::release()
{
    suspendAudio();

    if (instance != nullptr)
        instance->releaseResources();

    limiter.reset();
}

void HostedPluginSlot::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // The collector divides by the block length: an empty block leaves the queue for the next.
    if (numSamples > 0)
        midiCollector.removeNextBlockOfMessages (midi, numSamples);

    isProcessing.exchange (true);

    if (auto* plugin = activeInstance.load())
    {
        try
        {
            if (numSamples > blockSize)
            {
                // More than the plug-in was prepared for: it would overrun its own buffers.
                buffer.clear();
            }
            else if (requiredChannels <= numChannels)
            {
                plugin->processBlock (buffer, midi);
            }
            else if (scratchBuffer.getNumChannels() >= requiredChannels)
            {
                juce::AudioBuffer<float> view (scratchBuffer.getArrayOfWritePointers(), requiredChannels, numSamples);
                view.clear();

                const auto inputsToFeed = juce::jmin (plugin->getTotalNumInputChannels(), numChannels);

                for (int ch = 0; ch < inputsToFeed; ++ch)
                    view.copyFrom (ch, 0, buffer, ch, 0, numSamples);

                plugin->processBlock (view, midi);

                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.copyFrom (ch, 0, view, ch, 0, numSamples);
            }
            else
            {
                buffer.clear();
            }
        }
        catch (...)
        {
            buffer.clear();
        }
    }

    isProcessing.exchange (false);

    limiter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);
}

bool HostedPluginSlot::loadFromDescription (const juce::PluginDescription& description, juce::String& errorMessage)
{
    // The panic for a replaced plug-in is queued when the load ends: blocks processed while the
    // new one is created would otherwise take it, and it would never reach the new instance.
    const auto replacing = instance != nullptr;
    withdrawInstance();

    std::unique_ptr<juce::AudioPluginInstance> created;

    try
    {
        created = formatManager.createPluginInstance (description, sampleRate, blockSize, errorMessage);
    }
    catch (...)
    {
        created.reset();
        errorMessage = description.name + ": " + describeThrow (std::current_exception());
    }

    if (created == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "Unable to load " + description.name;

        if (replacing)
            queuePanicMessages();

        return false;
    }

    instance = std::move (created);
    instanceChanged();

    const auto prepareError = prepareInstance();

    if (prepareError.isNotEmpty())
    {
        errorMessage = description.name + ": " + prepareError;
        unload();
        return false;
    }

    if (replacing)
        queuePanicMessages();

    resumeAudio();
    return true;
}

void HostedPluginSlot::unload()
{
    if (instance != nullptr)
        queuePanicMessages();

    withdrawInstance();
}

void HostedPluginSlot::withdrawInstance()
{
    const auto hadInstance = instance != nullptr;
    suspendAudio();

    if (hadInstance)
    {
        instance->releaseResources();
        instance.reset();
        instanceChanged();
    }

    requiredChannels = 0;
    latencySamples = 0;
    instanceIsPrepared = false;

    if (onLatencyChanged)
        onLatencyChanged (0);
}

void HostedPluginSlot::suspendAudio()
{
    activeInstance.exchange (nullptr);

    while (isProcessing.load())
        std::this_thread::yield();
}

void HostedPluginSlot::resumeAudio()
{
    // An instance whose preparation threw is never handed to the audio thread.
    activeInstance.store (instanceIsPrepared ? instance.get() : nullptr, std::memory_order_release);
}

std::unique_ptr<juce::AudioProcessorEditor> HostedPluginSlot::createEditor()
{
    juce::String ignored;
    return createEditor (ignored);
}

std::unique_ptr<juce::AudioProcessorEditor> HostedPluginSlot::createEditor (juce::String& errorMessage)
{
    // One editor per instance: an editor that is still open belongs to someone else.
    if (instance == nullptr || instance->getActiveEditor() != nullptr)
        return {};

    suspendAudio();

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    try
    {
        // Asked once: hasEditor() of a hosted VST3 plug-in would create and drop a view of
        // its own first.
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instance);
    }
    catch (...)
    {
        editor.reset();
        errorMessage = describeThrow (std::current_exception());
    }

    resumeAudio();
    return editor;
}

juce::String HostedPluginSlot::prepareInstance()
{
    instanceIsPrepared = false;

    if (instance == nullptr)
        return {};

    try
    {
        instance->enableAllBuses();
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }
    catch (...)
    {
        return describeThrow (std::current_exception());
    }

    requiredChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    scratchBuffer.setSize (juce::jmax (requiredChannels, 2), blockSize, false, false, true);
    latencySamples = instance->getLatencySamples();

    if (onLatencyChanged)
        onLatencyChanged (latencySamples);

    instanceIsPrepared = true;
    return {};
}

void HostedPluginSlot::queuePanicMessages()
{
    // The collector places messages by their time stamp: stamp them now, or they fall before the
    // next block and are dropped.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;

    for (int channel = 1; channel <= 16; ++channel)
    {
        for (auto message : { juce::MidiMessage::allNotesOff (channel), juce::MidiMessage::allSoundOff (channel) })
        {
            message.setTimeStamp (now);
            midiCollector.addMessageToQueue (message);
        }
    }
}

void HostedPluginSlot::instanceChanged()
{
    ++instanceGeneration;

    if (onInstanceChanged)
        onInstanceChanged (instanceGeneration);
}
