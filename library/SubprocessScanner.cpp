/*
 * Runs each plug-in examination in a separate scanner program and turns what it prints into result
 * codes and descriptions. findPluginTypesFor finds the program beside the module and starts it,
 * trying up to three times. It registers the run so cancelRunning can kill it, and a
 * ProcessWatchdog thread kills it at the time limit. The output is read under that same limit and
 * parsed as a PLUGINS document, and onResult hears every outcome. The running set is only touched
 * under runningLock, so cancels from other threads and runs on several scan threads can overlap.
 */
#include "library/SubprocessScanner.h"

#include "base/SafeXml.h"
#include "library/PluginFolders.h"

namespace
{
constexpr int startAttempts = 3;
constexpr int startRetryDelayMs = 50;
constexpr int watchdogStepMs = 100;
constexpr int watchdogStopWaitMs = 500;
} // namespace

juce::File findScannerProgram (const juce::File& moduleFile)
{
    const auto moduleFolder = moduleFile.getParentDirectory();
    const auto* scannerProgramName = scannerProgramFileName();

    // The order decides which copy wins: for a module at A/B/m the program is first looked for as
    // A/Resources/<name>, then as A/B/<name>.
    for (auto candidate : { moduleFolder.getParentDirectory().getChildFile ("Resources").getChildFile (scannerProgramName),
                            moduleFolder.getChildFile (scannerProgramName) })
        if (candidate.existsAsFile())
            return candidate;

    return {};
}

juce::File findScannerProgram()
{
    return findScannerProgram (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

//==============================================================================
ProcessWatchdog::ProcessWatchdog (ScannerChildProcess& process, int timeout)
    : juce::Thread ("ScanWatchdog"), childProcess (&process), timeoutMs (timeout)
{
}

ProcessWatchdog::~ProcessWatchdog()
{
    stopThread (watchdogStopWaitMs);
}

void ProcessWatchdog::run()
{
    int elapsed = 0;

    // Each pass adds a whole step even when the wait ended sooner. With timeoutMs 250 the waits
    // are 100, 100 and 50 ms, and the loop stops at elapsed 300.
    do
    {
        if (threadShouldExit())
            return;

        // An interruptible sleep: the run's end wakes it, so stopping costs no waiting.
        wait (juce::jmin (timeoutMs - elapsed, watchdogStepMs));
        elapsed += watchdogStepMs;
    }
    while (elapsed < timeoutMs);

    // An exit request that arrives during the last wait spares the child.
    if (! threadShouldExit())
        childProcess->kill (ScannerChildProcess::KillReason::timeLimit);
}

//==============================================================================
SubprocessScanner::SubprocessScanner()
    : moduleFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile))
{
}

SubprocessScanner::~SubprocessScanner() = default;

void SubprocessScanner::cancelRunning()
{
    std::lock_guard<std::mutex> guard (runningLock);
    cancelled = true;

    for (auto* process : running)
        process->kill (ScannerChildProcess::KillReason::cancel);
}

bool SubprocessScanner::registerRun (ScannerChildProcess& process)
{
    std::lock_guard<std::mutex> guard (runningLock);

    if (cancelled)
    {
        process.kill (ScannerChildProcess::KillReason::cancel);
        return false;
    }

    running.insert (&process);
    return true;
}

void SubprocessScanner::unregisterRun (ScannerChildProcess& process)
{
    std::lock_guard<std::mutex> guard (runningLock);
    running.erase (&process);
}

bool SubprocessScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                            juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    // Every outcome returns true, so the list machinery treats each file as handled; only the code
    // passed to onResult tells outcomes apart.
    const auto report = [&] (const char* code)
    {
        if (onResult)
            onResult (fileOrIdentifier, code, results);

        return true;
    };

    const auto program = findScannerProgram (moduleFile);

    if (program == juce::File())
        return report ("NO_HELPER");

    const juce::StringArray args { program.getFullPathName(), "--plugin-scanner", format.getName(), fileOrIdentifier };

    ScannerChildProcess process;
    bool started = false;

    // A failed start is followed by a 50 ms pause each time, including after the third attempt.
    for (int attempt = 0; attempt < startAttempts && ! started; ++attempt)
    {
        started = process.start (args);

        if (! started)
            juce::Thread::sleep (startRetryDelayMs);
    }

    if (! started)
        return report ("START_FAILED");

    juce::String output;
    bool cancelledRun = false;

    {
        // A run that starts after cancelRunning is killed here and left unregistered, but it still
        // goes through the watchdog and the read below.
        const bool registered = registerRun (process);
        ProcessWatchdog watchdog (process, timeoutMs);
        watchdog.startThread (juce::Thread::Priority::low);

        // The read keeps the time limit too, so that no writer, however steady, outlasts it; a
        // cut-off or oversized output comes back empty.
        output = process.readAllProcessOutput (timeoutMs);

        // The flag is set before notify so that the woken wait sees it and run() returns without
        // killing.
        watchdog.signalThreadShouldExit();
        watchdog.notify();
        watchdog.stopThread (watchdogStopWaitMs);

        if (registered)
            unregisterRun (process);

        // Only a kill by cancel that came first: a run the watchdog had ended is the plug-in's.
        cancelledRun = process.getKillReason() == ScannerChildProcess::KillReason::cancel && process.endedBySignal();
    }

    if (cancelledRun)
        return report ("CANCELLED");

    if (output.isEmpty())
    {
        if (onEmptyOutput)
            onEmptyOutput (fileOrIdentifier);

        return report ("EMPTY");
    }

    const auto root = vellmox::parseXmlSafely (output, vellmox::scannerOutputXmlLimits);

    if (root == nullptr || root->getTagName() != "PLUGINS")
        return report ("BAD_OUTPUT");

    for (auto* child : root->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();

        // A child that does not load as a description is freed by the unique_ptr and skipped,
        // without failing the run.
        if (description->loadFromXml (*child))
            results.add (description.release());
    }

    return report ("OK");
}
