#include "engine/HostedPluginSlot.h"

#include <thread>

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
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, newBlockSize);
    midiCollector.reset (sampleRate);
    limiter.prepare (sampleRate, blockSize, 2);
    prepareInstance();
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
    unload();

    auto created = formatManager.createPluginInstance (description, sampleRate, blockSize, errorMessage);

    if (created == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "Unable to load " + description.name;

        return false;
    }

    instance = std::move (created);
    instanceChanged();
    prepareInstance();
    resumeAudio();
    return true;
}

void HostedPluginSlot::unload()
{
    const auto hadInstance = instance != nullptr;

    if (hadInstance)
        queuePanicMessages();

    suspendAudio();

    if (hadInstance)
    {
        instance->releaseResources();
        instance.reset();
        instanceChanged();
    }

    requiredChannels = 0;
    latencySamples = 0;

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
    activeInstance.store (instance.get(), std::memory_order_release);
}

std::unique_ptr<juce::AudioProcessorEditor> HostedPluginSlot::createEditor()
{
    if (instance == nullptr)
        return {};

    suspendAudio();

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    if (instance->hasEditor())
        editor.reset (instance->createEditor());
    else
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instance);

    resumeAudio();
    return editor;
}

void HostedPluginSlot::prepareInstance()
{
    if (instance == nullptr)
        return;

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    requiredChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    scratchBuffer.setSize (juce::jmax (requiredChannels, 2), blockSize, false, false, true);
    latencySamples = instance->getLatencySamples();

    if (onLatencyChanged)
        onLatencyChanged (latencySamples);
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
