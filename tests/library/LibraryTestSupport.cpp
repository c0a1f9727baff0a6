#include "tests/library/LibraryTestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace vellmox::test
{
juce::File productModuleFile()
{
    return bundleModuleFile (productBundle());
}

juce::File standInScanner()
{
    return libraryFixture (programFileName ("VxStandInScanner"));
}

juce::File libraryFixture (const juce::String& relativePath)
{
    return juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library").getChildFile (relativePath);
}

juce::File installBundle (const juce::File& bundle, const juce::File& folder, const juce::String& newName)
{
    // An empty new name keeps the bundle's own name.
    const auto name = newName.isEmpty() ? bundle.getFileNameWithoutExtension() : newName;
    const auto target = folder.getChildFile (name + ".vst3");
    const auto source = bundleModuleFile (bundle);
    const auto destination = bundleModuleFile (target);
    EXPECT_TRUE (destination.getParentDirectory().createDirectory().wasOk());

    std::error_code error;
    // Hard-links the module to avoid a copy; on any error, such as a link across volumes, it falls
    // back to copying.
    std::filesystem::create_hard_link (std::filesystem::u8path (source.getFullPathName().toStdString()),
                                       std::filesystem::u8path (destination.getFullPathName().toStdString()), error);

    if (error)
        EXPECT_TRUE (source.copyFileTo (destination)) << source.getFullPathName();

    return target;
}

void installProgram (const juce::File& program, const juce::File& destination)
{
    ASSERT_TRUE (destination.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (program.copyFileTo (destination)) << program.getFullPathName();
    ASSERT_TRUE (makeExecutable (destination));
}

juce::File scannedFile (const juce::File& entry)
{
    const auto module = loadablePluginFile (entry);
    // Entries without a module file inside, such as single-file plug-ins, name themselves.
    return module.existsAsFile() ? module : entry;
}

// folder is declared before environment, so the folder exists before the variable points at it.
StandInProcesses::StandInProcesses()
    : folder (makeTempFolder ("standin-pids")), environment ("VX_STANDIN_PIDS", folder.getFullPathName())
{
}

StandInProcesses::~StandInProcesses()
{
    EXPECT_TRUE (killAll()) << "a stand-in process outlived the test";
}

std::vector<int> StandInProcesses::running() const
{
    std::vector<int> pids;

    for (auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        // File names that are not numbers give 0 and are skipped, and ids now used by another
        // program are dropped.
        const int pid = entry.getFile().getFileName().getIntValue();

        if (pid > 0 && runsScannerProgram (pid))
            pids.push_back (pid);
    }

    return pids;
}

bool StandInProcesses::killAll (int waitMs) const
{
    // The ids are read once, so the wait covers only processes that were running when the kill
    // began.
    const auto pids = running();

    for (auto pid : pids)
        killProcess (pid);

    // The message loop keeps running while this waits for every killed process to end or for
    // waitMs to pass.
    return runMessageLoopUntil ([&]
    {
        for (auto pid : pids)
            if (! processHasEnded (pid))
                return false;

        return true;
    }, waitMs);
}

RunawayGuard::RunawayGuard (const StandInProcesses& p, std::size_t memoryLimitBytes, int timeLimitMs)
    : processes (p)
{
    watcher = std::thread ([this, memoryLimitBytes, timeLimitMs]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Growth is measured from the size at the watcher's start and counts as 0 when memory
        // shrinks below it.
        const auto baseline = residentBytes();

        while (! stopping)
        {
            const auto now = residentBytes();
            const auto growth = now > baseline ? now - baseline : 0;

            if (growth > peakGrowth)
                peakGrowth = growth;

            if (growth > memoryLimitBytes)
                memoryTripped = true;

            if (juce::Time::getMillisecondCounterHiRes() - start > timeLimitMs)
                timeTripped = true;

            if (memoryTripped || timeTripped)
            {
                for (auto pid : processes.running())
                    killProcess (pid);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
}

RunawayGuard::~RunawayGuard()
{
    stop();
}

void RunawayGuard::stop()
{
    // The flag is set before the join, so the loop ends within one poll.
    stopping = true;

    if (watcher.joinable())
        watcher.join();
}
} // namespace vellmox::test
