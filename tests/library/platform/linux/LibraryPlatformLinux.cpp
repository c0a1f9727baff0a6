/*
 * Linux answers to the tests' platform questions: program file names and execute permissions,
 * whether this process still has children, whether another process has ended or runs a scanner,
 * resident memory, and folders or renames made from raw byte paths. Most read their answer
 * straight from a system call or from files under /proc, and none keeps state between calls.
 */
#include "tests/library/LibraryPlatform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellmox::test
{
juce::String programFileName (const juce::String& name)
{
    return name;
}

bool makeExecutable (const juce::File& program)
{
    return program.setExecutePermission (true);
}

bool makeUnexecutable (const juce::File& program)
{
    return program.setExecutePermission (false);
}

bool isExecutableProgram (const juce::File& file)
{
    return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
}

bool helpersCanLeaveTheGroup()
{
    return true;
}

bool hasChildProcesses()
{
    int status = 0;
    // waitpid with -1 and WNOHANG fails with ECHILD only when this process has no children at all;
    // any other outcome counts as children present.
    return ! (::waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

bool processHasEnded (int pid)
{
    // A process without a /proc entry reads as an empty string and counts as ended.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

    if (stat.isEmpty())
        return true;

    // The state follows the parenthesised program name.
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}

bool runsScannerProgram (int pid)
{
    if (processHasEnded (pid))
        return false;

    // The kernel separates arguments with NUL bytes; turning them into spaces lets "
    // --plugin-scanner " match only a whole argument with others on both sides.
    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
    std::string cmdline ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::replace (cmdline.begin(), cmdline.end(), '\0', ' ');
    return cmdline.find (" --plugin-scanner ") != std::string::npos;
}

void killProcess (int pid)
{
    ::kill (pid, SIGKILL);
}

std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    // statm's second field counts resident pages, so 2560 pages of 4096 bytes give 10485760 bytes.
    return resident * (std::size_t) ::sysconf (_SC_PAGESIZE);
}

bool folderNamesAreBytes()
{
    return true;
}

bool makeRawFolder (const std::string& path)
{
    return ::mkdir (path.c_str(), 0755) == 0;
}

bool renameRaw (const juce::File& from, const std::string& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.c_str()) == 0;
}
} // namespace vellmox::test
