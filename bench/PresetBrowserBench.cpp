// Clicking a developer with 5,000 presets in the preset browser: the click reads the folder
// and fills the preset list.
#include "bench/TemporaryPresetFolders.h"
#include "editor/presets/PresetBrowser.h"

#include <benchmark/benchmark.h>

namespace
{
struct BigDeveloperFolder : TemporaryPresetFolders
{
    BigDeveloperFolder() : TemporaryPresetFolders ("vellmox-browser-bench-")
    {
        PresetManager manager (appData, moduleDir);
        PresetManager::Preset p;
        p.pluginPath = "/usr/lib/vst3/Bench Synth.vst3";
        p.category = "Big Developer";

        for (int i = 0; i < 5000; ++i)
        {
            p.name = "Preset " + juce::String (i).paddedLeft ('0', 4) + " (25%)";
            manager.savePreset (p);
        }

        p.category = "Small Developer";
        p.name = "Init";
        manager.savePreset (p);
    }

};

void BM_ClickDeveloperWith5000Presets (benchmark::State& state)
{
    static BigDeveloperFolder folder;
    PresetManager manager (folder.appData, folder.moduleDir);
    PresetBrowser browser (manager);
    browser.setSize (500, 400);

    juce::ListBox* developers = nullptr;
    for (auto* child : browser.getChildren())
        if (child->getName() == "categories")
            developers = dynamic_cast<juce::ListBox*> (child);

    for (auto _ : state)
    {
        developers->selectRow (1, true, true); // "Big Developer"
        state.PauseTiming();
        developers->selectRow (2, true, true);
        state.ResumeTiming();
    }

}
BENCHMARK (BM_ClickDeveloperWith5000Presets)->Unit (benchmark::kMillisecond);
} // namespace

// Applying a preset of the fixture effect end to end (plug-in reload, state, locks, panel,
// hosted editor), beside the plug-in's own load for comparison.
#include "editor/MainComponent.h"
#include "engine/VellmoxProcessor.h"

namespace
{
juce::PluginDescription fixtureEffect()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String (VELLMOX_FIXTURE_DIR) + "/VxTestEffect.vst3");
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

void BM_ApplyPresetOfTheFixtureEffect (benchmark::State& state)
{
    VellmoxProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto main = std::make_unique<MainComponent> (processor);
    const auto effect = fixtureEffect();
    main->scanDatabase.knownList.addType (effect);
    main->loadPlugin (effect);
    main->lockList.setLockedIndices ({ 1, 3, 5 });
    auto preset = main->buildPreset();
    preset.name = "Bench";
    preset.category = "Acme";

    for (auto _ : state)
        main->applyPreset (preset);

    main.reset();
}
BENCHMARK (BM_ApplyPresetOfTheFixtureEffect)->Unit (benchmark::kMillisecond);

void BM_LoadTheFixtureEffectAlone (benchmark::State& state)
{
    HostedPluginSlot slot;
    slot.prepare (44100.0, 512);
    const auto effect = fixtureEffect();
    juce::String error;

    const bool withEditor = state.range (0) != 0;

    for (auto _ : state)
    {
        slot.loadFromDescription (effect, error);

        // The plug-in's own editor, made and dropped as a preset's apply makes and replaces it.
        if (withEditor)
            slot.createEditor().reset();
    }
}
BENCHMARK (BM_LoadTheFixtureEffectAlone)->ArgName ("withEditor")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
