// Opening the preset browser on a large preset folder: the developers, the presets of each
// and the favourites, all read from disk on the message thread.
#include "bench/TemporaryPresetFolders.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int developerCount = 200;
// 200 developers times 25 presets gives the 5,000 presets that the count checks below expect.
constexpr int presetsPerDeveloper = 25; // 5,000 presets
constexpr int favouriteCount = 500;

juce::String developerName (int i)  { return "Developer " + juce::String (i).paddedLeft ('0', 3); }
// Zero-padded numbers, such as "Developer 007" and "Preset 07 (25%)", and every preset name
// carries parentheses and a percent sign.
juce::String presetName (int i)     { return "Preset " + juce::String (i).paddedLeft ('0', 2) + " (25%)"; }

// One large preset folder, filled once through the manager itself and removed at exit.
struct LargePresetFolder : TemporaryPresetFolders
{
    LargePresetFolder() : TemporaryPresetFolders ("vellmox-preset-bench-")
    {
        PresetManager manager (appData, moduleDir);
        PresetManager::Preset p;
        p.pluginPath = "/usr/lib/vst3/Bench Synth.vst3";
        p.lockedParams = { 1, 2, 3, 5, 8, 13 };
        // Every preset shares the same state: "state" repeated 200 times, 1,000 characters before
        // base64 encoding.
        p.synthStateBase64 = juce::Base64::toBase64 (juce::String::repeatedString ("state", 200));

        for (int d = 0; d < developerCount; ++d)
        {
            p.category = developerName (d);

            for (int i = 0; i < presetsPerDeveloper; ++i)
            {
                p.name = presetName (i);
                manager.savePreset (p);
            }
        }

        // f % 200 picks the developer and (f / 200) % 25 the preset, so f = 0 to 199 mark preset
        // 00, 200 to 399 preset 01 and 400 to 499 preset 02, giving 500 distinct favourites; f =
        // 450 marks Developer 050's Preset 02.
        for (int f = 0; f < favouriteCount; ++f)
            manager.setFavorite (developerName (f % developerCount), presetName ((f / developerCount) % presetsPerDeveloper), true);
    }

};

LargePresetFolder& folder()
{
    // Built on the first call and shared by every benchmark in this file, so the 5,000 presets are
    // written only once.
    static LargePresetFolder instance;
    return instance;
}

void BM_ListAllPresets (benchmark::State& state)
{
    // The manager is built outside the loop, so only the listing is timed.
    PresetManager manager (folder().appData, folder().moduleDir);

    for (auto _ : state)
    {
        int count = 0;

        for (auto& developer : manager.getCategories())
            count += manager.getPresetNames (developer).size();

        if (count != developerCount * presetsPerDeveloper)
            state.SkipWithError ("wrong preset count");

        benchmark::DoNotOptimize (count);
    }
}

void BM_LoadFavourites (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Building the manager reads favorites.xml; the list checks that each file exists.
        PresetManager manager (folder().appData, folder().moduleDir);
        auto favourites = manager.getFavoritePresets();

        if ((int) favourites.size() != favouriteCount)
            state.SkipWithError ("wrong favourite count");

        benchmark::DoNotOptimize (favourites.data());
    }
}

void BM_LoadAllPresets (benchmark::State& state)
{
    PresetManager manager (folder().appData, folder().moduleDir);

    for (auto _ : state)
    {
        int count = 0;

        for (auto& developer : manager.getCategories())
            for (auto& name : manager.getPresetNames (developer))
            {
                PresetManager::Preset preset;
                // Only presets that loadPreset reports as read are counted, so any failure trips
                // the check below.
                count += manager.loadPreset (developer, name, preset) ? 1 : 0;
            }

        if (count != developerCount * presetsPerDeveloper)
            state.SkipWithError ("wrong preset count");
    }
}

void BM_OpenBrowserOnLargeFolder (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Built inside the loop, unlike in BM_ListAllPresets, so reading favorites.xml is timed as
        // well.
        PresetManager manager (folder().appData, folder().moduleDir);
        int count = 0;

        for (auto& developer : manager.getCategories())
            count += manager.getPresetNames (developer).size();

        // The sum is only kept from being optimised away; unlike the other benchmarks, this one
        // checks no count.
        count += (int) manager.getFavoritePresets().size();
        benchmark::DoNotOptimize (count);
    }
}
} // namespace

BENCHMARK (BM_ListAllPresets)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadAllPresets)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadFavourites)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenBrowserOnLargeFolder)->Unit (benchmark::kMillisecond);
