// The folders a scan searches on Linux: the framework's own.
#include "library/PluginScan.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (ScanFolders, FrameworkDefaultsOnly)
{
    // The Windows variables have no meaning here and are not read.
    ::setenv ("ProgramFiles", "/tmp/pf", 1);
    ::setenv ("APPDATA", "/tmp/appdata", 1);

    juce::VST3PluginFormat format;
    const auto path = buildSearchPath (format, "VST3");
    const auto home = juce::File ("~").getFullPathName();
    ASSERT_EQ (path.getNumPaths(), 3);
    EXPECT_EQ (path[0].getFullPathName(), home + "/.vst3");
    EXPECT_EQ (path[1].getFullPathName(), "/usr/lib/vst3");
    EXPECT_EQ (path[2].getFullPathName(), "/usr/local/lib/vst3");
    EXPECT_EQ (buildSearchPath (format, "CLAP").toString(), path.toString());

    ::unsetenv ("ProgramFiles");
    ::unsetenv ("APPDATA");
}
