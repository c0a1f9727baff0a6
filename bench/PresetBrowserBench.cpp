// Clicking a developer with 5,000 presets in the preset browser: the click reads the folder
// and fills the preset list.
#include "bench/TemporaryPresetFolders.h"
#include "presets/PresetBrowser.h"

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
