#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/wait.h>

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
} // namespace vellmox::test
