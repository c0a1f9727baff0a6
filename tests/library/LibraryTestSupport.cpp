#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vellmox::test
{
juce::File productModuleFile()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/x86_64-linux/Vellmox FX.so");
}

juce::File standInScanner()
{
    return libraryFixture ("VxStandInScanner");
}

juce::File libraryFixture (const juce::String& relativePath)
{
    return juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("library").getChildFile (relativePath);
}

juce::File installBundle (const juce::File& bundle, const juce::File& folder, const juce::String& newName)
{
    const auto oldName = bundle.getFileNameWithoutExtension();
    const auto name = newName.isEmpty() ? oldName : newName;
    const auto target = folder.getChildFile (name + ".vst3");
    const auto moduleFolder = target.getChildFile ("Contents/x86_64-linux");
    EXPECT_TRUE (moduleFolder.createDirectory().wasOk());

    const auto source = bundle.getChildFile ("Contents/x86_64-linux/" + oldName + ".so");
    const auto destination = moduleFolder.getChildFile (name + ".so");
    std::error_code error;
    std::filesystem::create_hard_link (source.getFullPathName().toStdString(), destination.getFullPathName().toStdString(), error);

    if (error)
        EXPECT_TRUE (source.copyFileTo (destination)) << source.getFullPathName();

    return target;
}

void installProgram (const juce::File& program, const juce::File& destination)
{
    ASSERT_TRUE (destination.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (program.copyFileTo (destination)) << program.getFullPathName();
    ASSERT_TRUE (destination.setExecutePermission (true));
}

bool hasChildProcesses()
{
    int status = 0;
    return ! (::waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

bool processHasEnded (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

    if (stat.isEmpty())
        return true;

    // The state follows the parenthesised program name.
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}

namespace
{
// Whether a live process runs a scanner program (the id may have gone to another process).
bool runsScannerProgram (int pid)
{
    if (processHasEnded (pid))
        return false;

    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
    std::string cmdline ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::replace (cmdline.begin(), cmdline.end(), '\0', ' ');
    return cmdline.find (" --plugin-scanner ") != std::string::npos;
}

std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * (std::size_t) ::sysconf (_SC_PAGESIZE);
}
} // namespace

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
        const int pid = entry.getFile().getFileName().getIntValue();

        if (pid > 0 && runsScannerProgram (pid))
            pids.push_back (pid);
    }

    return pids;
}

bool StandInProcesses::killAll (int waitMs) const
{
    const auto pids = running();

    for (auto pid : pids)
        ::kill (pid, SIGKILL);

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
                    ::kill (pid, SIGKILL);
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
    stopping = true;

    if (watcher.joinable())
        watcher.join();
}
} // namespace vellmox::test
