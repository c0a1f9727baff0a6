// The library's files when something other than a plain file stands in their place, and how
// they are written.
#include "library/PluginScanDatabase.h"
#include "tests/common/HangGuard.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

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

    if (! pipesAndLinksCanBeReplaced())
    {
        // The saves failed without blocking, and the pipes still read as missing files.
        PluginScanDatabase again (manager);
        again.loadKnownPlugins();
        again.loadLists();
        EXPECT_TRUE (again.isKnownListEmpty());
        EXPECT_TRUE (again.getDisabledKeys().empty());

        for (auto& pipe : pipes)
        {
            removeTree (pipe);
            EXPECT_FALSE (entryExists (pipe)) << pipe.getFullPathName();
        }

        return;
    }

    for (auto& file : pipes)
        EXPECT_FALSE (isPipe (file)) << file.getFullPathName();

    PluginScanDatabase again (manager);
    again.loadKnownPlugins();
    again.loadLists();
    EXPECT_EQ (again.knownList.getNumTypes(), 1);
    EXPECT_TRUE (again.isDisabled (makeEffectDescription ("Known", "/plugins/Known.vst3")));
}

// The library's files follow the umask when new and keep their mode when replaced (where
// entries have modes), and each write clears our own old leftovers of interrupted writes from
// the folder.
TEST_F (LibraryDisk, WritesKeepModesAndClearOldLeftovers)
{
    const bool modes = entriesHaveModeBits();
    const auto previous = modes ? setCreationMask (022) : 0;
    PluginScanDatabase db (manager);
    db.knownList.addType (makeEffectDescription ("One"));
    db.setDisabled (makeEffectDescription ("One"), true);
    db.saveSets();
    db.saveKnownPlugins();

    if (modes)
    {
        EXPECT_EQ (modeOf (db.disabledFile), (mode_t) 0644);
        EXPECT_EQ (modeOf (db.knownPluginsFile), (mode_t) 0644);

        for (auto* file : { &db.disabledFile, &db.userTouchedFile, &db.knownPluginsFile })
            setMode (*file, 0600);
    }

    const auto leftover = db.libraryFolder.getChildFile (".vx5eed1e55");
    const auto young = db.libraryFolder.getChildFile (".vx5eed1e56");
    ASSERT_TRUE (leftover.replaceWithText ("left over"));
    ASSERT_TRUE (young.replaceWithText ("being written"));
    age (leftover, 7200);

    db.setDisabled (makeEffectDescription ("One"), false);
    db.saveSets();
    db.saveKnownPlugins();

    if (modes)
    {
        EXPECT_EQ (modeOf (db.disabledFile), (mode_t) 0600);
        EXPECT_EQ (modeOf (db.userTouchedFile), (mode_t) 0600);
        EXPECT_EQ (modeOf (db.knownPluginsFile), (mode_t) 0600);
    }

    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (young.existsAsFile());
    EXPECT_EQ (db.disabledFile.getSize(), 0);

    if (modes)
        setCreationMask (previous);
}
