#pragma once

#include "library/PluginScanDatabase.h"

#include <atomic>
#include <memory>

// What the scan thread shares with whoever watches it.
struct PluginScanState
{
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> done { false };
    juce::SpinLock lock;
    juce::String currentFile;
};

// Runs one scan of a database and then sets the state's done flag.
class ScanThread : public juce::Thread
{
public:
    ScanThread (PluginScanDatabase& database, std::shared_ptr<PluginScanState> state);
    ~ScanThread() override;

    void run() override;

    PluginScanDatabase* database = nullptr;
    std::shared_ptr<PluginScanState> state;
};

// One plug-in file to scan and the format that listed it.
struct ScanJob
{
    juce::AudioPluginFormat* format = nullptr;
    juce::String file;
};

// The plug-in folders of a format that the library scans (for VST3 on Linux: ~/.vst3,
// /usr/lib/vst3, /usr/local/lib/vst3; on Windows also those of platformPluginFolders), as
// absolute paths.
juce::Array<juce::File> pluginFoldersOf (juce::AudioPluginFormat& format);

// The folders that a scan searches for the named format: those of pluginFoldersOf.
juce::FileSearchPath buildSearchPath (juce::AudioPluginFormat& format, const juce::String& formatName);
