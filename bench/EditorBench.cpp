// The parameter panel's costs on the message thread: the name table, a rebuild for a plug-in
// with many parameters, and a layout after a search keystroke.
#include "editor/params/ParameterLockList.h"
#include "editor/params/ParameterNameTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

namespace
{
// The framework, initialised once on the thread that runs the benchmarks (kept to the end).
void ensureFramework()
{
    // A function-local static, so the initialiser is built once however many benchmarks call this.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

juce::String makeNameTable (int lines)
{
    static const char* const titles[] = { "ARP / CLIP", "FILTER", "FX", "LFO / MOD", "MASTER & VOLUME",
                                          "MOD WHEEL / PITCH BEND", "OTHER", "PAN/WIDTH", "PITCH / TUNE",
                                          "PORTAMENTO", "SYNTH", "VOICE / POLY" };
    juce::String text ("Group,Subgroup,Parameter Name\r\n");
    juce::Random random (42);

    for (int i = 0; i < lines; ++i)
        text << titles[i % 12] << ",,Osc " << (i % 7) << " Param " << random.nextInt (1000000) << " Amount\r\n";

    return text;
}

std::unique_ptr<juce::AudioPluginInstance> hostFixture (const juce::String& name)
{
    const auto bundle = juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3");
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    // The first description found in the bundle is used; none gives a null instance.
    juce::VST3PluginFormat().findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        return {};

    juce::String error;
    return manager.createPluginInstance (*found.getFirst(), 44100.0, 512, error);
}

void BM_LoadNameTable20000 (benchmark::State& state)
{
    const auto text = makeNameTable (20000);

    for (auto _ : state)
    {
        // A fresh map each iteration, reserved up front so the table does not grow during the
        // load.
        ParameterGroupCsvMap map;
        map.reserve (20000);
        loadParameterGroupCsv (text, map);
        benchmark::DoNotOptimize (map.size());
    }
}
BENCHMARK (BM_LoadNameTable20000)->Unit (benchmark::kMillisecond);

void BM_SetPlugin (benchmark::State& state)
{
    ensureFramework();
    parameterGroupCsvMap();  // loaded once per process, not per rebuild

    const auto count = (int) state.range (0);
    // Only 1000 picks the small fixture; the parameter count check then skips any mismatch.
    auto instance = hostFixture (count == 1000 ? "VxParams1000" : "VxParams5000");

    if (instance == nullptr || instance->getParameters().size() != count)
    {
        state.SkipWithError ("fixture plug-in not built");
        return;
    }

    ParameterLockList list;
    list.setSize (420, 800);

    for (auto _ : state)
    {
        // The same instance is set on every iteration, each one timed.
        list.setPlugin (instance.get());
        benchmark::DoNotOptimize (list.rows.size());
    }

    // Detached so the list keeps no pointer to the instance.
    list.setPlugin (nullptr);
}
BENCHMARK (BM_SetPlugin)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond);

// The panel showing the 5,000-parameter fixture with every group open.
struct Panel5000
{
    Panel5000()
    {
        ensureFramework();
        instance = hostFixture ("VxParams5000");
        list.setSize (420, 800);

        if (instance != nullptr)
        {
            list.setPlugin (instance.get());
            list.content->expandAll();
        }
    }

    // Detaches before the members go; the list is destroyed before the instance it showed.
    ~Panel5000() { list.setPlugin (nullptr); }

    // Marks the benchmark skipped when the fixture plug-in could not be loaded.
    bool ready (benchmark::State& state)
    {
        if (instance == nullptr)
            state.SkipWithError ("fixture plug-in not built");

        return instance != nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    ParameterLockList list;
};

void BM_SearchKeystrokeLayout5000 (benchmark::State& state)
{
    Panel5000 panel;

    if (! panel.ready (state))
        return;

    auto& content = *panel.list.content;  // the search has opened every group it matched
    const juce::String keystrokes[] = { "extra 1", "extra 12" };
    int i = 0;

    for (auto _ : state)
    {
        // Alternates two queries so each iteration differs from the last one.
        content.searchText = keystrokes[i++ & 1];
        content.updateLayout();
        benchmark::DoNotOptimize (content.getHeight());
    }

}
BENCHMARK (BM_SearchKeystrokeLayout5000)->Unit (benchmark::kMillisecond);

void BM_LayoutAllRowsShown5000 (benchmark::State& state)
{
    Panel5000 panel;

    if (! panel.ready (state))
        return;

    auto& content = *panel.list.content;
    int width = 400;

    for (auto _ : state)
    {
        // Toggles between 400 and 401 so every setSize is a real change of width.
        width = width == 400 ? 401 : 400;
        content.setSize (width, content.getHeight());  // a new width lays every row out again
    }

}
BENCHMARK (BM_LayoutAllRowsShown5000)->Unit (benchmark::kMillisecond);
} // namespace
