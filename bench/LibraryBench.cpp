// The plug-in library's scan: parallel speed-up, the cost of one scanner run against an
// in-process description, and how fast a cancel ends a scan of hanging plug-ins.
#include "library/PluginScan.h"
#include "library/SubprocessScanner.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
juce::File fixture (const juce::String& name)
{
    return juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3");
}

juce::File productModule()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/x86_64-linux/Vellmox FX.so");
}

// A folder of copies of one fixture bundle under new names (module files hard-linked).
juce::File makePluginFolder (const juce::String& fixtureName, int copies)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench-plugins", {}, false);
    const auto source = fixture (fixtureName).getChildFile ("Contents/x86_64-linux/" + fixtureName + ".so");

    for (int i = 0; i < copies; ++i)
    {
        const auto name = fixtureName + juce::String (i);
        const auto moduleFolder = folder.getChildFile (name + ".vst3/Contents/x86_64-linux");
        moduleFolder.createDirectory();
        const auto target = moduleFolder.getChildFile (name + ".so");
        std::error_code error;
        std::filesystem::create_hard_link (source.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);

        if (error)
            source.copyFileTo (target);
    }

    return folder;
}

struct ScanSetup
{
    ScanSetup (const juce::String& fixtureName, int copies)
        : folder (makePluginFolder (fixtureName, copies))
    {
        manager.addFormat (new juce::VST3PluginFormat());
        db.moduleFile = productModule();
        db.searchPathOverride = juce::FileSearchPath (folder.getFullPathName());
    }

    ~ScanSetup() { folder.deleteRecursively(); }

    juce::File folder;
    juce::AudioPluginFormatManager manager;
    PluginScanDatabase db { manager };
};
} // namespace

// 40 small bundles, one scanner program per bundle, with 1 or 4 workers.
static void BM_ScanFortyBundles (benchmark::State& state)
{
    ScanSetup setup ("VxTestEffect", 40);
    setup.db.maxScanWorkers = (int) state.range (0);

    for (auto _ : state)
    {
        setup.db.runScan ({});

        if (setup.db.lastScan.succeeded != 40 || setup.db.knownList.getNumTypes() != 40)
            state.SkipWithError ("scan did not describe all 40 bundles");
    }

    state.counters["runs/s"] = benchmark::Counter (40.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ScanFortyBundles)->ArgName ("workers")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();

// One scanner run for a trivial plug-in: spawn, scan, read, parse.
static void BM_ScannerRun (benchmark::State& state)
{
    SubprocessScanner scanner;
    scanner.moduleFile = productModule();
    juce::VST3PluginFormat format;
    const auto file = fixture ("VxTestEffect").getFullPathName();

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        scanner.findPluginTypesFor (format, found, file);

        if (found.size() != 1)
            state.SkipWithError ("no description");
    }
}
BENCHMARK (BM_ScannerRun)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same file described inside this process (the module stays loaded between iterations).
static void BM_InProcessDescription (benchmark::State& state)
{
    juce::VST3PluginFormat format;
    const auto file = fixture ("VxTestEffect").getFullPathName();

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, file);

        if (found.size() != 1)
            state.SkipWithError ("no description");
    }
}
BENCHMARK (BM_InProcessDescription)->Unit (benchmark::kMillisecond)->UseRealTime();

// From the cancel request to the scan's end, with four hanging plug-ins being scanned.
static void BM_CancelFourHanging (benchmark::State& state)
{
    ScanSetup setup ("VxHangOnLoad", 4);

    for (auto _ : state)
    {
        auto scanState = std::make_shared<PluginScanState>();
        ScanThread thread (setup.db, scanState);
        thread.startThread (juce::Thread::Priority::low);
        juce::Thread::sleep (400); // all four scanner programs are hanging by now

        if (scanState->done.load())
            state.SkipWithError ("the scan ended before the cancel");

        const auto start = juce::Time::getMillisecondCounterHiRes();
        thread.signalThreadShouldExit();

        while (! scanState->done.load())
            juce::Thread::sleep (1);

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        thread.waitForThreadToExit (-1);

        if (setup.db.lastScan.empty != 0 || setup.db.lastScan.enumerated != 4)
            state.SkipWithError ("cancelled runs were counted");
    }
}
BENCHMARK (BM_CancelFourHanging)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

// Reading known_plugins.xml with 1,000 plug-ins, as every new editor does.
static void BM_LoadKnownList1000 (benchmark::State& state)
{
    juce::AudioPluginFormatManager manager;
    PluginScanDatabase db { manager };

    for (int i = 0; i < 1000; ++i)
    {
        juce::PluginDescription d;
        d.name = "Bench Plugin " + juce::String (i);
        d.descriptiveName = d.name + " Stereo";
        d.pluginFormatName = "VST3";
        d.category = "Fx|Delay";
        d.manufacturerName = "Bench Maker " + juce::String (i % 40);
        d.version = "1.2." + juce::String (i);
        d.fileOrIdentifier = "/usr/lib/vst3/Bench Plugin " + juce::String (i) + ".vst3";
        d.uniqueId = 0x10000 + i;
        d.numInputChannels = 2;
        d.numOutputChannels = 2;
        d.lastFileModTime = juce::Time (1700000000000LL + i);
        d.lastInfoUpdateTime = juce::Time (1700000000000LL + i);
        db.knownList.addType (d);
    }

    db.saveKnownPlugins();

    for (auto _ : state)
    {
        // A new editor's store: one that has read the file already reads it again only once it changes.
        PluginScanDatabase fresh { manager };
        fresh.loadKnownPlugins();

        if (fresh.knownList.getNumTypes() != 1000)
            state.SkipWithError ("wrong plug-in count");
    }

    db.knownPluginsFile.deleteFile();
}
BENCHMARK (BM_LoadKnownList1000)->Unit (benchmark::kMillisecond);
