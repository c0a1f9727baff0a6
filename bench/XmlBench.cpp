// The product's own documents at their largest (a state of 160,000 locks, 40,000 favourites,
// a preset holding a 100 MB state) and hostile ones of 100 MB made of tiny elements.
#include "bench/TemporaryPresetFolders.h"
#include "engine/VellmoxProcessor.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

namespace
{
juce::PluginDescription describeFixture (const char* fixture)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (VELLMOX_FIXTURE_DIR).getChildFile (juce::String (fixture) + ".vst3").getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

// About 100 MB of "<a/>" inside the given root, written to the stream in pieces.
void writeTinyElements (juce::OutputStream& out, const char* root)
{
    constexpr size_t total = (size_t) 100 << 20;
    const juce::String piece = juce::String::repeatedString ("<a/>", 1 << 16);
    out << "<" << root << ">";

    for (size_t written = 0; written < total; written += (size_t) piece.length())
        out << piece;

    out << "</" << root << ">";
}

// One getStateInformation of the real processor holding 160,000 locks; with the argument 1 it
// also hosts the effect fixture, whose state is written too.
void BM_StateSave160000Locks (benchmark::State& state)
{
    VellmoxProcessor processor;

    for (int i = 0; i < 160000; ++i)
        processor.mutationEngine.lockedIndices.insert (i);

    if (state.range (0) != 0)
    {
        juce::String error;

        if (! processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error))
            return state.SkipWithError (error.toRawUTF8());

        processor.hostedDescription = describeFixture ("VxTestEffect");
        processor.hasHostedPlugin = true;
    }

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_StateSave160000Locks)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One star click (favourites are saved at once) with 40,000 favourites.
void BM_StarClickWith40000Favourites (benchmark::State& state)
{
    TemporaryPresetFolders folders ("vellmox-favourites-bench-");
    const auto presets = folders.appData.getChildFile ("Tarnwhistle/Vellmox/FX/Presets");
    presets.createDirectory();

    {
        juce::FileOutputStream out (presets.getChildFile ("favorites.xml"));
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<VellmoxFavorites version=\"1\">\n";

        for (int i = 0; i < 40000; ++i)
            out << "  <F cat=\"Developer " << (i % 200) << "\" name=\"Preset " << i << "\"/>\n";

        out << "</VellmoxFavorites>\n";
    }

    PresetManager manager (folders.appData, folders.moduleDir);
    bool star = true;

    for (auto _ : state)
    {
        manager.setFavorite ("Developer 1", "Clicked", star);
        star = ! star;
    }
}
BENCHMARK (BM_StarClickWith40000Favourites)->Unit (benchmark::kMillisecond);

// loadPreset of a 100 MB preset file made of tiny elements, which it refuses.
void BM_RefuseTinyElementPreset100MB (benchmark::State& state)
{
    TemporaryPresetFolders folders ("vellmox-hostile-preset-bench-");
    PresetManager manager (folders.appData, folders.moduleDir);
    const auto file = folders.appData.getChildFile ("Tarnwhistle/Vellmox/FX/Presets/Hostile/Tiny.xml");
    file.getParentDirectory().createDirectory();

    {
        juce::FileOutputStream out (file);
        writeTinyElements (out, "VellmoxPreset");
    }

    for (auto _ : state)
    {
        PresetManager::Preset preset;

        if (manager.loadPreset ("Hostile", "Tiny", preset))
            return state.SkipWithError ("the preset was read");
    }
}
BENCHMARK (BM_RefuseTinyElementPreset100MB)->Unit (benchmark::kMillisecond);

// setStateInformation of a 100 MB state block made of tiny elements: past the bounds they
// are left out, without building them.
void BM_RefuseTinyElementState100MB (benchmark::State& state)
{
    juce::MemoryOutputStream text;
    writeTinyElements (text, "VELLMOX");
    juce::MemoryBlock block;

    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getDataSize());
        out.write (text.getData(), text.getDataSize());
        out.writeByte (0);
        block = out.getMemoryBlock();
    }
    text.reset();

    VellmoxProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_RefuseTinyElementState100MB)->Unit (benchmark::kMillisecond);

// loadPreset of a real preset whose plug-in state text is 100 MB.
void BM_LoadPresetWith100MBState (benchmark::State& state)
{
    TemporaryPresetFolders folders ("vellmox-large-preset-bench-");
    PresetManager manager (folders.appData, folders.moduleDir);

    {
        PresetManager::Preset preset;
        preset.name = "Large";
        preset.category = "Bench";
        preset.pluginPath = "/usr/lib/vst3/Bench Synth.vst3";
        preset.synthStateBase64 = juce::String::repeatedString ("QUJD", 25 << 20);

        if (! manager.savePreset (preset))
            return state.SkipWithError ("the preset was not saved");
    }

    for (auto _ : state)
    {
        PresetManager::Preset preset;

        if (! manager.loadPreset ("Bench", "Large", preset))
            return state.SkipWithError ("the preset was not read");

        benchmark::DoNotOptimize (preset.synthStateBase64.length());
    }
}
BENCHMARK (BM_LoadPresetWith100MBState)->Unit (benchmark::kMillisecond);
} // namespace
