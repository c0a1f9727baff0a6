#include "engine/OutputLimiter.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/FakePluginInstance.h"
#include "tests/common/UserPluginFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

juce::PluginDescription describe (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

juce::PluginDescription describe (const char* fixture)
{
    return describe (juce::File (VELLMOX_FIXTURE_DIR).getChildFile (juce::String (fixture) + ".vst3"));
}

juce::AudioBuffer<float> signal()
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.02f * (float) i));

    return buffer;
}

// A plug-in created through the framework's VST3 hosting and prepared as a host prepares it.
std::unique_ptr<juce::AudioPluginInstance> createPrepared (const juce::PluginDescription& description, double sampleRate,
                                                           juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    auto instance = manager.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance != nullptr)
    {
        instance->enableAllBuses();
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}

// The fixture hosted directly, followed by a standalone limiter with the module's settings.
struct DirectPlusLimiter
{
    DirectPlusLimiter (const char* fixture, double sampleRate)
        : instance (createPrepared (describe (fixture), sampleRate, error))
    {
        limiter.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        limiter.setThreshold (-0.5f);
        limiter.setRelease (50.0f);
    }

    ~DirectPlusLimiter()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Out of line, so that a profile tells this side's hosting from the module's (the split of
    // bench/split-block-instructions.py reads this name).
    [[gnu::noinline]] void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        instance->processBlock (buffer, midi);
        juce::dsp::AudioBlock<float> block (buffer);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::dsp::Limiter<float> limiter;
};

// The built module as a host loads it, hosting the fixture: a host restoring a project hands
// it a state that names the plug-in, and the module loads that on its own message thread.
std::unique_ptr<juce::AudioPluginInstance> createModuleHosting (const char* fixture, double sampleRate, juce::String& error)
{
    auto module = createPrepared (describe (juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3")), sampleRate, error);

    if (module == nullptr)
        return {};

    juce::XmlElement moduleState ("VELLMOX");
    moduleState.addChildElement (describe (vellmox::test::userFixtureBundle (fixture)).createXml().release());
    const auto hostBlock = vellmox::test::hostStateBlock (moduleState);
    module->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());

    for (int waited = 0; waited < 10000; waited += 10)
    {
        const auto xml = vellmox::test::componentStateXml (*module);

        if (xml != nullptr && xml->getChildByName ("STATE") != nullptr)
            return module;

        juce::Thread::sleep (10);
    }

    error = "the module did not load " + juce::String (fixture);
    module->releaseResources();
    return {};
}

// Out of line as well: bench/split-block-instructions.py finds the module's side by this name.
[[gnu::noinline]] void processThroughModule (juce::AudioPluginInstance& module, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    module.processBlock (buffer, midi);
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

void FixtureDirectPlusLimiter (benchmark::State& state)
{
    DirectPlusLimiter direct ("VxTestEffect", rate);

    if (direct.instance == nullptr)
    {
        state.SkipWithError (direct.error.toRawUTF8());
        return;
    }

    auto buffer = signal();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        direct.process (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Where a host sees the module: the built module loaded through the framework's VST3 hosting,
// hosting a plug-in that does nothing per block, against that plug-in hosted directly plus a
// standalone limiter. The two sides take turns block by block, so that the load of a shared
// machine falls on both alike; the counters give each side's time per block and their ratio.
// No MIDI arrives, as on an audio track.
void ModuleHostingPassThroughVsDirect (benchmark::State& state)
{
    constexpr double hostRate = 48000.0;
    juce::String error;
    auto module = createModuleHosting ("VxPassThrough", hostRate, error);
    DirectPlusLimiter direct ("VxPassThrough", hostRate);

    if (module == nullptr || direct.instance == nullptr)
    {
        state.SkipWithError ((module == nullptr ? error : direct.error).toRawUTF8());
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration moduleTime {}, directTime {};
    auto moduleBuffer = signal(), directBuffer = signal();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        processThroughModule (*module, moduleBuffer, midi);
        const auto middle = Clock::now();
        direct.process (directBuffer, midi);
        moduleTime += middle - start;
        directTime += Clock::now() - middle;
        midi.clear();
        benchmark::DoNotOptimize (moduleBuffer.getReadPointer (0));
        benchmark::DoNotOptimize (directBuffer.getReadPointer (0));
    }

    const auto microseconds = [&] (Clock::duration d)
    {
        return std::chrono::duration<double, std::micro> (d).count() / (double) state.iterations();
    };

    state.counters["module_us"] = microseconds (moduleTime);
    state.counters["direct_us"] = microseconds (directTime);
    state.counters["ratio"] = (double) moduleTime.count() / (double) directTime.count();
    // Tells the builds apart: only "Bypass" without the framework's MIDI controller parameters.
    state.SetLabel (std::to_string (module->getParameters().size()) + " module parameters");
    module->releaseResources();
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
    processor.hostedDescription = describe (vellmox::test::userFixtureBundle ("VxTestEffect"));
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
BENCHMARK (ModuleHostingPassThroughVsDirect);
BENCHMARK (Mutate)->Arg (1000)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (StateSave)->Unit (benchmark::kMicrosecond);
BENCHMARK (StateRestore)->Unit (benchmark::kMillisecond);
