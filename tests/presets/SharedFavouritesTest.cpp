// Several instances sharing favorites.xml: two managers on one application-data folder, and a
// second process (this program run again) starring presets while this one stars others.
#include "base/FileAccess.h"
#include "library/ChildProcess.h"
#include "tests/presets/PresetPlatform.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vellmox::test;

namespace
{
constexpr int starsPerProcess = 60;

juce::String childName (int i) { return "c" + juce::String (i); }
juce::String parentName (int i) { return "p" + juce::String (i); }

// The (category, name) pairs favorites.xml holds, in its order.
PresetManager::FavoriteList favouritesInFile (const juce::File& file)
{
    PresetManager::FavoriteList list;

    if (auto xml = juce::parseXML (file))
        for (auto* entry : xml->getChildIterator())
            list.emplace_back (entry->getStringAttribute ("cat"), entry->getStringAttribute ("name"));

    return list;
}

// Where in a list an entry stands, or -1.
int positionOf (const PresetManager::FavoriteList& list, const juce::String& category, const juce::String& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].first == category && list[i].second == name)
            return (int) i;

    return -1;
}
} // namespace

TEST_F (PresetFolders, ManagersOnOneFolderSeeAndKeepEachOthersFavourites)
{
    auto one = makeManager();
    auto two = makeManager();

    for (auto* name : { "A", "B", "C" })
        writeFile (presetsDir().getChildFile ("Dev").getChildFile (juce::String (name) + ".xml"), presetText (name));

    using List = PresetManager::FavoriteList;

    one->setFavorite ("Dev", "A", true);
    EXPECT_TRUE (two->isFavorite ("Dev", "A")) << "the star another instance set";

    two->setFavorite ("Dev", "B", true);
    EXPECT_EQ (one->getFavoritePresets(), (List { { "Dev", "A" }, { "Dev", "B" } }));

    one->setFavorite ("Dev", "C", true);
    two->setFavorite ("Dev", "A", false);
    EXPECT_FALSE (one->isFavorite ("Dev", "A")) << "the unstar another instance made";
    EXPECT_EQ (one->getFavoritePresets(), (List { { "Dev", "B" }, { "Dev", "C" } }));
    EXPECT_EQ (two->getFavoritePresets(), one->getFavoritePresets());
    EXPECT_EQ (makeManager()->getFavoritePresets(), one->getFavoritePresets());

    // Replaced by another writer with a file of the same size and the same time to the
    // nanosecond: still read again.
    const auto file = presetsDir().getChildFile ("favorites.xml");
    const auto text = file.loadFileAsString();
    const auto sizeBefore = file.getSize();
    ExactFileTimes before;
    ASSERT_TRUE (readExactFileTimes (file, before));
    ASSERT_TRUE (vellmox::writeTextFileAtomically (file, text.replace ("\"B\"", "\"A\"")));
    ASSERT_TRUE (writeExactFileTimes (file, before));
    ExactFileTimes after;
    ASSERT_TRUE (readExactFileTimes (file, after));
    EXPECT_EQ (after.modified, before.modified);
    EXPECT_EQ (file.getSize(), sizeBefore);
    EXPECT_TRUE (one->isFavorite ("Dev", "A"));
    EXPECT_FALSE (one->isFavorite ("Dev", "B"));

    // A file that no longer reads counts as no favourites, and the next change overwrites it.
    ASSERT_TRUE (file.replaceWithText ("<VellmoxFavorites><F cat=\"Dev\""));
    EXPECT_FALSE (one->isFavorite ("Dev", "C"));
    two->setFavorite ("Dev", "A", true);
    EXPECT_EQ (favouritesInFile (file), (List { { "Dev", "A" } }));
    EXPECT_EQ (one->getFavoritePresets(), (List { { "Dev", "A" } }));
}

// Run only as the second process of the test below: stars presets in the folder it is given.
TEST (DISABLED_FavouritesFromAnotherProcess, Star)
{
    const auto* appData = std::getenv ("VELLMOX_SHARED_APP_DATA");
    const auto* moduleDir = std::getenv ("VELLMOX_SHARED_MODULE_DIR");
    ASSERT_TRUE (appData != nullptr && moduleDir != nullptr);

    PresetManager manager (juce::File (juce::String::fromUTF8 (appData)), juce::File (juce::String::fromUTF8 (moduleDir)));

    for (int i = 0; i < starsPerProcess; ++i)
    {
        manager.setFavorite ("Child", childName (i), true);
        juce::Thread::sleep (2);
    }
}

TEST_F (PresetFolders, AnotherProcessStarringMeanwhileLosesNoStar)
{
    // Built before the other process writes anything.
    auto manager = makeManager();
    const auto file = presetsDir().getChildFile ("favorites.xml");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // The other process inherits the folders through its environment.
    const ScopedEnvironment sharedAppData ("VELLMOX_SHARED_APP_DATA", appData.getFullPathName());
    const ScopedEnvironment sharedModuleDir ("VELLMOX_SHARED_MODULE_DIR", moduleDir.getFullPathName());
    ScannerChildProcess child;
    ASSERT_TRUE (child.start ({ self, "--gtest_also_run_disabled_tests",
                                "--gtest_filter=DISABLED_FavouritesFromAnotherProcess.Star" }));

    // Once the other process has begun, both star at once.
    const auto started = juce::Time::getMillisecondCounter();

    while (! file.loadFileAsString().contains ("Child") && juce::Time::getMillisecondCounter() - started < 60000)
        juce::Thread::sleep (1);

    for (int i = 0; i < starsPerProcess; ++i)
    {
        manager->setFavorite ("Parent", parentName (i), true);
        juce::Thread::sleep (2);
    }

    const auto output = child.readAllProcessOutput (120000);
    ASSERT_EQ (child.getExitCode(), 0) << output;
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;

    const auto inFile = favouritesInFile (file);
    EXPECT_EQ (inFile.size(), (size_t) (2 * starsPerProcess));

    // Every star of both, each process's in the order it set them.
    for (auto& [category, nameOf] : { std::pair { "Child", &childName }, std::pair { "Parent", &parentName } })
    {
        int previous = -1;

        for (int i = 0; i < starsPerProcess; ++i)
        {
            const auto at = positionOf (inFile, category, nameOf (i));
            EXPECT_GT (at, previous) << category << " " << i;
            previous = juce::jmax (previous, at);
            EXPECT_TRUE (manager->isFavorite (category, nameOf (i))) << category << " " << i;
        }
    }
}
