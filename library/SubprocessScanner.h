#pragma once

#include "library/ChildProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

// The scanner program beside the given plug-in module file: "Resources" beside the module's
// folder first, then the module's own folder. The empty file when neither exists.
juce::File findScannerProgram (const juce::File& moduleFile);
// The same for the module this code runs in.
juce::File findScannerProgram();

// Kills its child process when the time is up, unless it is asked to exit first.
class ProcessWatchdog : public juce::Thread
{
public:
    ProcessWatchdog (ScannerChildProcess& process, int timeout);
    ~ProcessWatchdog() override;

    void run() override;

    ScannerChildProcess* childProcess = nullptr;
    int timeoutMs = 30000;
};

// Examines one plug-in file in a VellmoxScanner child process and reports the outcome as one
// of the codes "OK", "NO_HELPER", "START_FAILED", "EMPTY" and "BAD_OUTPUT" (or "CANCELLED" for
// a run that cancelRunning() ended). Safe to call from several threads at once.
class SubprocessScanner : public juce::KnownPluginList::CustomScanner
{
public:
    SubprocessScanner();
    ~SubprocessScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;

    // Kills every running scanner program at once, and every one started from now on; their
    // runs end "CANCELLED" without calling onEmptyOutput.
    void cancelRunning();

    std::function<void (const juce::String& file)> onEmptyOutput;
    std::function<void (const juce::String& file, const juce::String& code,
                        const juce::OwnedArray<juce::PluginDescription>& found)> onResult;

    // The plug-in module near which the scanner program is looked for (the running module).
    juce::File moduleFile;
    // How long a scanner program may run before its watchdog kills it.
    int timeoutMs = 30000;

private:
    bool registerRun (ScannerChildProcess& process);
    void unregisterRun (ScannerChildProcess& process);

    std::mutex runningLock;
    std::set<ScannerChildProcess*> running;
    std::atomic<bool> cancelled { false };
};
