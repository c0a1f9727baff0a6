// The editor window's costs on the message thread: opening it on a hosted plug-in with 1,000
// parameters over a large library, and loading that plug-in from a press to the status line.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Describes the first plug-in type found in a fixture bundle, or returns a default-constructed
// description when the bundle yields none, so a missing fixture surfaces only later as a failed
// load.
juce::PluginDescription describe (const juce::String& name)
{
    const auto bundle = juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3");
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, bundle.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

// 1,000 known plug-ins and 500 favourites in the application-data folder, written once.
void prepareLibrary()
{
    // A function-local flag: the first call from either benchmark writes the library, and every
    // later call returns at once.
    static bool done = false;

    if (done)
        return;

    done = true;
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    PluginScanDatabase database (manager);
    // Each of the 1,000 entries is a copy of the test effect's description that differs only in
    // name, path and ids.
    auto base = describe ("VxTestEffect");

    for (int i = 0; i < 1000; ++i)
    {
        auto d = base;
        d.name = "Effect " + juce::String (i);
        d.fileOrIdentifier = "/opt/vst3/Effect" + juce::String (i) + ".vst3";
        // Both ids run from 1000 for i = 0 to 1999 for i = 999, so no two entries share an id.
        d.uniqueId = 1000 + i;
        d.deprecatedUid = 1000 + i;
        database.knownList.addType (d);
    }

    database.saveKnownPlugins();

    PresetManager presets;

    for (int i = 0; i < 500; ++i)
    {
        PresetManager::Preset preset;
        preset.name = "Preset " + juce::String (i);
        // i % 20 spreads the 500 presets over 20 makers of 25 presets each, all naming the test
        // effect's bundle.
        preset.category = "Maker " + juce::String (i % 20);
        preset.pluginPath = base.fileOrIdentifier;
        presets.savePreset (preset);
        // Every saved preset is marked as a favourite, which gives the 500 favourites.
        presets.setFavorite (preset.category, preset.name, true);
    }
}

// Reads the editor count the hosted plug-in reports about itself: the outer state XML, its
// "IComponent" text decoded from base64 into an inner XML, then the "editors" attribute of "DIAG";
// any step that fails gives -1.
int editorsMadeBy (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    if (auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = outer->getChildByName ("IComponent"))
        {
            juce::MemoryBlock inner;

            if (inner.fromBase64Encoding (component->getAllSubText().trim()))
                if (auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize()))
                    if (auto* diag = xml->getChildByName ("DIAG"))
                        return diag->getIntAttribute ("editors", -1);
        }

    return -1;
}

void BM_OpenEditorOnThousandParameters (benchmark::State& state)
{
    prepareLibrary();
    VellmoxProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::String error;

    if (! processor.pluginSlot.loadFromDescription (describe ("VxParams1000Ui"), error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    // Taken before the loop, so the counter below counts only the views made by the timed
    // openings.
    const auto viewsBefore = editorsMadeBy (*processor.pluginSlot.instance);

    for (auto _ : state)
    {
        // Built and destroyed in each iteration, so the time covers both construction and teardown
        // of the editor.
        VellmoxEditor editor (processor);
        benchmark::DoNotOptimize (editor.getWidth());
    }

    // For example, 20 views before and 40 after 10 iterations gives 2 views per opening.
    state.counters["views_per_open"] = (double) (editorsMadeBy (*processor.pluginSlot.instance) - viewsBefore)
                                       / (double) state.iterations();
}
BENCHMARK (BM_OpenEditorOnThousandParameters)->Unit (benchmark::kMillisecond)->Iterations (10);

void BM_LoadPluginThousandParameters (benchmark::State& state)
{
    prepareLibrary();
    VellmoxProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // A single editor serves every iteration; each loadPlugin replaces the hosted plug-in under
    // the same main component.
    VellmoxEditor editor (processor);
    auto& main = *editor.mainComponent;
    const auto description = describe ("VxParams1000Ui");
    double withdrawnMs = 0.0;

    for (auto _ : state)
    {
        main.loadPlugin (description);
        benchmark::DoNotOptimize (main.statusLabel.getText().length());

        // The panel rebuild is kept out of the benchmark's time and measured on its own in
        // milliseconds.
        state.PauseTiming();
        // How long the audio thread sees no instance: one rebuild of the parameter panel.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        main.refreshParameters();
        withdrawnMs += juce::Time::getMillisecondCounterHiRes() - start;
        state.ResumeTiming();
    }

    state.counters["panel_rebuild_ms"] = withdrawnMs / (double) state.iterations();

    // An absolute count rather than a difference, since each load makes a new instance; skipped
    // when no instance is left.
    if (auto* instance = processor.pluginSlot.instance.get())
        state.counters["views_last_instance"] = editorsMadeBy (*instance);
}
BENCHMARK (BM_LoadPluginThousandParameters)->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
