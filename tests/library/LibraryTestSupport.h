#pragma once

#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"
#include "tests/library/LibraryPlatform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vellmox::test
{
// The product's module file inside its bundle, with the real scanner in its Resources folder.
juce::File productModuleFile();

// The stand-in scanner program built with the fixtures.
juce::File standInScanner();

// A fixture file of the library's own fixtures (VELLMOX_FIXTURE_DIR/library/...).
juce::File libraryFixture (const juce::String& relativePath);

// Places a VST3 bundle in a folder under a (new) bundle name, hard-linking its module file.
juce::File installBundle (const juce::File& bundle, const juce::File& folder, const juce::String& newName = {});

// Copies a program to a place, keeping it executable.
void installProgram (const juce::File& program, const juce::File& destination);

// The file that a scan names for a plug-in entry it lists: on Windows the module inside a
// bundle where there is one, otherwise the entry itself.
juce::File scannedFile (const juce::File& entry);

// The stand-in scanner's processes that record themselves (its helpers in sessions of their
// own, and an endless writer): while this exists they leave their ids in a folder of its own.
// It ends every one that still runs when it goes, and fails the test when one survives.
class StandInProcesses
{
public:
    StandInProcesses();
    ~StandInProcesses();

    // The recorded processes that still run the stand-in.
    std::vector<int> running() const;
    // Kills them all; returns whether every recorded process has ended within the time.
    bool killAll (int waitMs = 5000) const;

private:
    juce::File folder;
    ScopedEnvironment environment;
};

// What a run whose output is bounded may add to the resident memory: the output's own bound is
// 32 MiB, and growing its buffer by doubling, with the sanitizer's quarantine of freed blocks,
// keeps about as much again.
constexpr std::size_t runawayMemoryLimit = std::size_t (256) << 20;

// Watches a run from a thread of its own. When this process's resident memory has grown by more
// than the limit, or the time is up, it kills the stand-in's recorded processes, so that a read
// that would never stop (or never stop growing) ends and the test fails instead of hanging.
class RunawayGuard
{
public:
    RunawayGuard (const StandInProcesses& processes, std::size_t memoryLimitBytes, int timeLimitMs);
    ~RunawayGuard();

    // Stops watching; the figures below are final afterwards.
    void stop();

    bool memoryExceeded() const { return memoryTripped; }
    bool timeExceeded() const { return timeTripped; }
    // The most the resident memory grew over its size when the guard started.
    std::size_t peakGrowthBytes() const { return peakGrowth; }

private:
    const StandInProcesses& processes;
    std::atomic<bool> stopping { false }, memoryTripped { false }, timeTripped { false };
    std::atomic<std::size_t> peakGrowth { 0 };
    std::thread watcher;
};

// A description of a VST3 effect that need not exist on disk.
inline juce::PluginDescription makeEffectDescription (const juce::String& name, const juce::String& file = "/plugins/X.vst3",
                                                const juce::String& category = "Fx", const juce::String& maker = "Maker",
                                                const juce::String& descriptiveName = {})
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = descriptiveName.isEmpty() ? name : descriptiveName;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.category = category;
    d.manufacturerName = maker;
    d.uniqueId = (int) juce::DefaultHashFunctions::generateHash (name + file, 1 << 30);
    return d;
}

// Starts every test with no library folder and a format manager that knows VST3.
class EmptyLibraryFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox").deleteRecursively();
        manager.addFormat (new juce::VST3PluginFormat());
    }

    juce::AudioPluginFormatManager manager;
};
} // namespace vellmox::test
