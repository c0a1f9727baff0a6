#include "engine/OutputLimiter.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/FakePluginInstance.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

juce::PluginDescription describe (const char* name)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (VELLMOX_FIXTURE_DIR).getChildFile (juce::String (name) + ".vst3").getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

juce::AudioBuffer<float> signal()
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.02f * (float) i));

    return buffer;
}

// The slot's whole audio path: hand-over, the hosted fixture, the output limiter.
void SlotHostingFixture (benchmark::State& state)
{
    HostedPluginSlot slot;
    slot.prepare (rate, blockSize);
    juce::String error;

    if (! slot.loadFromDescription (describe ("VxTestEffect"), error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    auto buffer = signal();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        slot.process (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    slot.release();
}

// The same fixture hosted directly, followed by a standalone limiter with the same settings.
void FixtureDirectPlusLimiter (benchmark::State& state)
{
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instance = manager.createPluginInstance (describe ("VxTestEffect"), rate, blockSize, error);

    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    juce::dsp::Limiter<float> limiter;
    limiter.prepare ({ rate, (juce::uint32) blockSize, 2 });
    limiter.setThreshold (-0.5f);
    limiter.setRelease (50.0f);

    auto buffer = signal();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        instance->processBlock (buffer, midi);
        juce::dsp::AudioBlock<float> block (buffer);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    instance->releaseResources();
}

void Mutate (benchmark::State& state)
{
    vellmox::test::FakePluginInstance fake ((int) state.range (0), [] (int i) { return "Param " + juce::String (i) + (i % 10 == 0 ? " Gain" : ""); });
    MutationEngine engine;
    engine.lockedIndices = { 1, 5, 9 };

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.mutate (&fake));

    state.SetItemsProcessed (state.iterations() * state.range (0));
}

// A prepared processor hosting the test effect, as the editor leaves it after a load.
void hostTestEffect (VellmoxProcessor& processor)
{
    processor.prepareToPlay (rate, blockSize);
    juce::String error;
    processor.hostedDescription = describe ("VxTestEffect");
    processor.hasHostedPlugin = processor.pluginSlot.loadFromDescription (processor.hostedDescription, error);
}

void StateSave (benchmark::State& state)
{
    VellmoxProcessor processor;
    hostTestEffect (processor);

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}

void StateRestore (benchmark::State& state)
{
    VellmoxProcessor source;
    hostTestEffect (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    VellmoxProcessor processor;
    processor.prepareToPlay (rate, blockSize);

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize()); // reloads the plug-in each time
}
} // namespace

BENCHMARK (SlotHostingFixture);
BENCHMARK (FixtureDirectPlusLimiter);
BENCHMARK (Mutate)->Arg (1000)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (StateSave)->Unit (benchmark::kMicrosecond);
BENCHMARK (StateRestore)->Unit (benchmark::kMillisecond);
