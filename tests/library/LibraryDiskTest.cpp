// The library's files when something other than a plain file stands in their place, and how
// they are written.
#include "library/PluginScanDatabase.h"
#include "tests/common/HangGuard.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace vellmox::test;

namespace
{
using LibraryDisk = EmptyLibraryFolder;
} // namespace

// Pipes in place of the known list and the key sets read as missing files, without waiting;
// the next save puts real files there.
TEST_F (LibraryDisk, PipesInPlaceOfTheLibraryFilesNeverBlock)
{
    PluginScanDatabase db (manager);
    const std::vector<juce::File> pipes { db.knownPluginsFile, db.disabledFile, db.userTouchedFile, db.crashFile };

    for (auto& pipe : pipes)
        makePipe (pipe);

    {
        HangGuard guard (pipes);
        db.loadKnownPlugins();
        db.loadLists();
        EXPECT_TRUE (db.isKnownListEmpty());
        EXPECT_TRUE (db.getDisabledKeys().empty());
        EXPECT_TRUE (db.getUserTouchedKeys().empty());

        db.knownList.addType (makeEffectDescription ("Known", "/plugins/Known.vst3"));
        db.setDisabled (makeEffectDescription ("Known", "/plugins/Known.vst3"), true);
        db.saveKnownPlugins();
        db.saveSets();
        db.saveCrashList();
    }

    for (auto& file : pipes)
        EXPECT_FALSE (isPipe (file)) << file.getFullPathName();

    PluginScanDatabase again (manager);
    again.loadKnownPlugins();
    again.loadLists();
    EXPECT_EQ (again.knownList.getNumTypes(), 1);
    EXPECT_TRUE (again.isDisabled (makeEffectDescription ("Known", "/plugins/Known.vst3")));
}

// The library's files follow the umask when new and keep their mode when replaced, and each
// write clears our own old leftovers of interrupted writes from the folder.
TEST_F (LibraryDisk, WritesKeepModesAndClearOldLeftovers)
{
    const auto previous = ::umask (022);
    PluginScanDatabase db (manager);
    db.knownList.addType (makeEffectDescription ("One"));
    db.setDisabled (makeEffectDescription ("One"), true);
    db.saveSets();
    db.saveKnownPlugins();
    EXPECT_EQ (modeOf (db.disabledFile), (mode_t) 0644);
    EXPECT_EQ (modeOf (db.knownPluginsFile), (mode_t) 0644);

    for (auto* file : { &db.disabledFile, &db.userTouchedFile, &db.knownPluginsFile })
        ASSERT_EQ (::chmod (file->getFullPathName().toRawUTF8(), 0600), 0);

    const auto leftover = db.libraryFolder.getChildFile (".vx5eed1e55");
    const auto young = db.libraryFolder.getChildFile (".vx5eed1e56");
    ASSERT_TRUE (leftover.replaceWithText ("left over"));
    ASSERT_TRUE (young.replaceWithText ("being written"));
    struct timeval now {};
    ::gettimeofday (&now, nullptr);
    const struct timeval hoursAgo[2] = { { now.tv_sec - 7200, 0 }, { now.tv_sec - 7200, 0 } };
    ASSERT_EQ (::utimes (leftover.getFullPathName().toRawUTF8(), hoursAgo), 0);

    db.setDisabled (makeEffectDescription ("One"), false);
    db.saveSets();
    db.saveKnownPlugins();
    EXPECT_EQ (modeOf (db.disabledFile), (mode_t) 0600);
    EXPECT_EQ (modeOf (db.userTouchedFile), (mode_t) 0600);
    EXPECT_EQ (modeOf (db.knownPluginsFile), (mode_t) 0600);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (young.existsAsFile());
    EXPECT_EQ (db.disabledFile.getSize(), 0);
    ::umask (previous);
}
