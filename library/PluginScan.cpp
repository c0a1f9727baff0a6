/*
 * Lists the plug-in files of each wanted format, scans them on up to four worker threads through
 * the subprocess scanner, and writes a scan log. runScan owns one ScanRun that the workers, a
 * cancel watcher thread and the scanner's callbacks share. A cancel travels from the scan thread's
 * exit request into the stop flag, set either by the watcher or, when there is none, by the
 * workers' own polling. ScanThread runs one runScan and passes its progress and current file into
 * a shared PluginScanState.
 */
#include "library/PluginScan.h"

#include "base/DirectoryListing.h"
#include "base/FileAccess.h"
#include "library/PluginFolders.h"
#include "library/SubprocessScanner.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Caps the workers whatever maxScanWorkers asks. Four scanners at once at the 32 MiB output bound
// keep at most 128 MiB.
constexpr int maxWorkers = 4;
constexpr int cancelPollMs = 50;

// What one scan's workers share; it lives in runScan.
struct ScanRun
{
    ScanRun (PluginScanDatabase& db, ScanProgressCallback callback)
        : database (db), progressCallback (std::move (callback))
    {
    }

    PluginScanDatabase& database;
    ScanProgressCallback progressCallback;
    ScanCounters counters;
    juce::StringArray lines;
    juce::CriticalSection scanLock;
    juce::Array<ScanJob> jobs;
    // Each worker claims a job index with fetch_add, so every job runs once. An index at or past
    // total ends that worker.
    std::atomic<int> nextJob { 0 };
    std::atomic<int> finishedJobs { 0 };
    int total = 0;
    std::atomic<bool> stop { false };
    // Wakes the cancel watcher when the scan thread sets the stop flag.
    std::mutex stopLock;
    std::condition_variable stopSignal;
    SubprocessScanner scanner;
    // Without a cancel watcher the workers look at the scan thread's exit request themselves.
    juce::Thread* scanThread = nullptr;
    // True only when the watcher thread started; shouldStop then relies on the stop flag alone.
    bool watching = false;
};

bool shouldStop (ScanRun& run)
{
    if (run.stop)
        return true;

    if (! run.watching && run.scanThread != nullptr && run.scanThread->threadShouldExit())
    {
        run.stop = true;
        return true;
    }

    return false;
}

// Counts instruments before taking scanLock. Example: three descriptions with one instrument add
// the line "OK(3 types, 2 fx)" and raise types by 3, instruments by 1 and effects by 2.
void recordScanResult (ScanCounters& counters, juce::StringArray& lines, juce::CriticalSection& scanLock,
                       const juce::String& file, const juce::String& code,
                       const juce::OwnedArray<juce::PluginDescription>& found)
{
    // A run ended by a cancel is no result of the plug-in: it counts nowhere.
    if (code == "CANCELLED")
        return;

    const int n = found.size();
    int instruments = 0;

    for (auto* description : found)
        if (description->isInstrument)
            ++instruments;

    const int effects = n - instruments;

    const juce::ScopedLock guard (scanLock);

    if (code == "OK")
    {
        ++counters.succeeded;
        counters.types += n;
        counters.instruments += instruments;
        counters.effects += effects;
        lines.add ("OK(" + juce::String (n) + " types, " + juce::String (effects) + " fx)\t" + file);
    }
    else if (code == "START_FAILED" || code == "NO_HELPER")
    {
        ++counters.startFailed;
        lines.add (code + "\t" + file);
    }
    else
    {
        // Any other code that is not a cancel counts as empty.
        ++counters.empty;
        lines.add (code + "\t" + file);
    }
}

// Holds scanLock so that no line is added while the text is built. The file is written only when
// the library folder exists or can be made, but lastScan takes the counters either way.
void writeScanLog (PluginScanDatabase& database, const ScanCounters& counters, const juce::StringArray& lines,
                   juce::CriticalSection& scanLock, bool completed)
{
    const juce::ScopedLock guard (scanLock);
    const juce::String rule = juce::String::repeatedString ("-", 40);

    juce::String text;
    text << "Vellmox scan log " << juce::String::charToString ((juce::juce_wchar) 0x2014) << " "
         << juce::Time::getCurrentTime().toString (true, true, true, false) << "\n";
    text << "product: FX\n";
    text << "formats: " << (database.scanVst3 ? "VST3 " : "") << (database.scanAu ? "AU " : "")
         << (database.scanClap ? "CLAP" : "") << "\n";

    if (! completed)
        text << "(scan cancelled)\n";

    text << rule << "\n";

    for (auto& line : lines)
        text << line << "\n";

    text << rule << "\n";
    text << "enumerated=" << counters.enumerated << " succeeded=" << counters.succeeded
         << " skipped=" << counters.skipped << " empty=" << counters.empty
         << " startFailed=" << counters.startFailed << "\n";
    text << "types=" << counters.types << " instruments=" << counters.instruments
         << " effects=" << counters.effects << "\n";

    if (database.libraryFolder.createDirectory())
        vellmox::writeTextFileAtomically (database.scanLogFile, text);

    database.lastScan = counters;
}

void runScanWorker (ScanRun& run)
{
    for (;;)
    {
        if (shouldStop (run))
            return;

        const int index = run.nextJob.fetch_add (1);

        if (index >= run.total)
            return;

        const auto& job = run.jobs.getReference (index);
        juce::OwnedArray<juce::PluginDescription> found;
        run.scanner.findPluginTypesFor (*job.format, found, job.file);

        for (auto* description : found)
            run.database.knownList.addType (*description);

        // Counts this job too, so finishing the third of ten jobs reports 0.3. The callback runs
        // on the worker thread.
        const int finished = run.finishedJobs.fetch_add (1) + 1;

        if (run.progressCallback)
            run.progressCallback ((double) finished / (double) run.total, job.file);
    }
}

// Turns the scan thread's exit request into the stop flag, and ends the running scanner
// programs at once so that a cancel does not wait for them.
void runCancelWatcher (ScanRun& run, juce::Thread* scanThread)
{
    // stop is checked under stopLock, the same lock runScan takes to set it before notifying, so
    // the final wake-up cannot fall between the check and the wait.
    std::unique_lock<std::mutex> guard (run.stopLock);

    while (! run.stop)
    {
        if (scanThread != nullptr && scanThread->threadShouldExit())
        {
            run.stop = true;
            // The lock is released before the scanner programs are ended, so runScan is not held
            // up taking it.
            guard.unlock();
            run.scanner.cancelRunning();
            return;
        }

        run.stopSignal.wait_for (guard, std::chrono::milliseconds (cancelPollMs), [&run] { return run.stop.load(); });
    }
}

// std::thread throws when no thread can be made. Returning false lets the scan go on with fewer
// threads, or on the scan thread itself.
bool startThread (std::vector<std::thread>& threads, std::function<void()> body)
{
    try
    {
        threads.emplace_back (std::move (body));
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

//==============================================================================
juce::Array<juce::File> pluginFoldersOf (juce::AudioPluginFormat& format)
{
    // The format's own folders, then the platform's, each once (compared as the platform
    // compares file names).
    const auto defaults = format.getDefaultLocationsToSearch();
    juce::Array<juce::File> folders;

    for (int i = 0; i < defaults.getNumPaths(); ++i)
        folders.addIfNotAlreadyThere (defaults[i]);

    for (auto& folder : platformPluginFolders (format.getName()))
        folders.addIfNotAlreadyThere (folder);

    return folders;
}

juce::FileSearchPath buildSearchPath (juce::AudioPluginFormat& format, const juce::String&)
{
    juce::FileSearchPath path;

    for (auto& folder : pluginFoldersOf (format))
        path.add (folder);

    return path;
}

void PluginScanDatabase::runScan (ScanProgressCallback progressCallback)
{
    // The list is emptied first, so a scan's findings replace earlier ones rather than merging
    // with them.
    knownList.clear();

    ScanRun run (*this, std::move (progressCallback));
    run.scanner.moduleFile = moduleFile;
    run.scanner.timeoutMs = scannerTimeoutMs;
    // Null when runScan is called from a thread that JUCE did not start; the scan then cannot be
    // cancelled.
    run.scanThread = juce::Thread::getCurrentThread();

    struct FormatToScan
    {
        const char* name;
        bool wanted;
        const char* extension;
    };

    // Scanned in this order. Each format is found by exact name among the manager's formats and
    // skipped when absent.
    const FormatToScan formatNames[] = { { "VST3", scanVst3, ".vst3" }, { "AudioUnit", scanAu, ".component" }, { "CLAP", scanClap, ".clap" } };
    const auto listingShouldStop = [&run] { return run.scanThread != nullptr && run.scanThread->threadShouldExit(); };

    for (auto& [name, wanted, extension] : formatNames)
    {
        if (! wanted || listingShouldStop())
            continue;

        juce::AudioPluginFormat* format = nullptr;

        for (auto* candidate : formatManager.getFormats())
        {
            if (candidate->getName() == name)
            {
                format = candidate;
                break;
            }
        }

        if (format == nullptr)
            continue;

        const auto searchPath = searchPathOverride.has_value() ? *searchPathOverride : buildSearchPath (*format, name);

        for (auto& file : vellmox::findEntriesWithExtension (searchPath, extension, listingShouldStop))
        {
            ++run.counters.enumerated;
            run.jobs.add ({ format, pluginFileToScan (file) });
        }
    }

    const bool stoppedWhileListing = listingShouldStop();

    // A cancel while listing logs a cancelled scan, and finding no files logs a completed one with
    // zero counts. Neither case saves the crash list.
    if (stoppedWhileListing || run.jobs.isEmpty())
    {
        writeScanLog (*this, run.counters, run.lines, run.scanLock, ! stoppedWhileListing);

        if (run.progressCallback)
            run.progressCallback (1.0, {});

        return;
    }

    run.total = run.jobs.size();

    // A file whose scanner gave no output goes on the crash list, which is saved once all workers
    // have ended.
    run.scanner.onEmptyOutput = [this] (const juce::String& file) { markCrashed (file); };
    run.scanner.onResult = [&run] (const juce::String& file, const juce::String& code,
                                   const juce::OwnedArray<juce::PluginDescription>& found)
    {
        recordScanResult (run.counters, run.lines, run.scanLock, file, code, found);
    };

    std::vector<std::thread> watcher;
    // Without a watcher, the workers check the exit request themselves through shouldStop, but
    // running scanner programs are then not ended early.
    run.watching = startThread (watcher, [&run] { runCancelWatcher (run, run.scanThread); });

    std::vector<std::thread> workers;
    // At least one worker and at most maxWorkers, never more than there are jobs. With 2 jobs and
    // maxScanWorkers 8 this gives 2; with 10 jobs and maxScanWorkers 0 it gives 1.
    const int wantedWorkers = juce::jmin (run.total, juce::jlimit (1, maxWorkers, maxScanWorkers));

    for (int i = 0; i < wantedWorkers; ++i)
        if (! startThread (workers, [&run] { runScanWorker (run); }))
            break;

    // Without a single worker thread the scan thread does the work itself.
    if (workers.empty())
        runScanWorker (run);

    for (auto& worker : workers)
        worker.join();

    // Read before runScan sets the flag itself just below, so only a real cancel counts.
    const bool cancelled = run.stop.load();

    {
        const std::lock_guard<std::mutex> guard (run.stopLock);
        run.stop = true;
    }

    run.stopSignal.notify_all();

    for (auto& thread : watcher)
        thread.join();

    // Saved after a cancel too, so files scanned before it keep their crash marks.
    saveCrashList();
    writeScanLog (*this, run.counters, run.lines, run.scanLock, ! cancelled);

    if (run.progressCallback)
        run.progressCallback (1.0, {});
}

//==============================================================================
ScanThread::ScanThread (PluginScanDatabase& db, std::shared_ptr<PluginScanState> scanState)
    : juce::Thread ("ScanThread"), database (&db), state (std::move (scanState))
{
}

ScanThread::~ScanThread()
{
    // Whoever owns the thread has waited for it; this only makes sure of it, without force.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    state.reset();
}

void ScanThread::run()
{
    // The lambda keeps its own copy of the state alive for every progress call.
    auto sharedState = state;

    database->runScan ([sharedState] (double progress, const juce::String& file)
    {
        // progress is atomic on its own. The file name needs the spin lock, since a String is not
        // atomic.
        sharedState->progress = progress;
        const juce::SpinLock::ScopedLockType guard (sharedState->lock);
        sharedState->currentFile = file;
    });

    // Set only after runScan has written the log and made its last progress call.
    sharedState->done = true;
}
