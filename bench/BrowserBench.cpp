// The plug-in browser's listing, which runs on every keystroke in its search box.
#include "editor/MonoLookAndFeel.h"
#include "editor/browser/PluginBrowser.h"

#include <benchmark/benchmark.h>

namespace
{
// Fills a scan database with count made-up VST3 descriptions and builds a browser over it.
struct BrowserSetup
{
    explicit BrowserSetup (int count)
    {
        manager.addFormat (new juce::VST3PluginFormat());
        // A fixed seed gives the same names on every run, so timings compare.
        juce::Random random (7);

        for (int i = 0; i < count; ++i)
        {
            juce::PluginDescription d;
            // Suffixes run from Mk0 to Mk6, so the " mk3 " search matches only part of the list.
            d.name = "Plugin " + juce::String (random.nextInt (100000)) + " Mk" + juce::String (i % 7);
            d.manufacturerName = "Maker " + juce::String (i % 150);
            d.pluginFormatName = "VST3";
            // Every fifth entry is an instrument; makers repeat every 150 entries.
            d.isInstrument = i % 5 == 0;
            d.fileOrIdentifier = "/usr/lib/vst3/" + d.manufacturerName + "/" + juce::String (i) + ".vst3";
            d.uniqueId = i;
            db.knownList.addType (d);
        }

        content = std::make_unique<PluginBrowserContent> (&db);
    }

    juce::AudioPluginFormatManager manager;
    PluginScanDatabase db { manager };
    std::unique_ptr<PluginBrowserContent> content;
};

void refreshList (benchmark::State& state, const char* query, int column)
{
    // Installed before the content is built and removed only after it is destroyed.
    MonoLookAndFeel::installAsDefault();
    BrowserSetup setup ((int) state.range (0));
    // No change message is sent; the list is refreshed only inside the timed loop.
    setup.content->searchBox.setText (query, false);
    setup.content->header.sortColumn = column;

    for (auto _ : state)
    {
        setup.content->refreshList();
        benchmark::DoNotOptimize (setup.content->rows.size());
    }

    state.counters["rows"] = (double) setup.content->rows.size();
    setup.content.reset();
    MonoLookAndFeel::removeAsDefault();
}

void BM_BrowserRefreshList (benchmark::State& state)           { refreshList (state, "", 0); }
void BM_BrowserRefreshListSearch (benchmark::State& state)     { refreshList (state, " mk3 ", 0); }
void BM_BrowserRefreshListByDeveloper (benchmark::State& state) { refreshList (state, "", 1); }
} // namespace

// The argument becomes state.range (0), the number of descriptions.
BENCHMARK (BM_BrowserRefreshList)->Arg (2000)->Arg (5000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserRefreshListSearch)->Arg (2000)->Arg (5000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserRefreshListByDeveloper)->Arg (2000)->Arg (5000)->Unit (benchmark::kMillisecond);
