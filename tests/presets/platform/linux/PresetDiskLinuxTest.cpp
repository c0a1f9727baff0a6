// What the preset folder holds on Linux besides plain files: modes, and an old folder on
// another file system (entries on Windows have no mode bits, and there a move across volumes
// leaves links where they are).
#include "tests/common/HangGuard.h"
#include "tests/presets/PresetTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace vellmox::test;

namespace
{
juce::String linkText (const juce::File& file)
{
    char text[4096] {};
    const auto length = ::readlink (file.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
    return length < 0 ? juce::String() : juce::String::fromUTF8 (text, (int) length);
}
} // namespace

// A saved preset keeps the mode of the file it replaces; a new one follows the umask.
TEST_F (PresetFolders, SavedPresetsKeepTheirMode)
{
    const auto previous = ::umask (022);
    auto manager = makeManager();
    PresetManager::Preset p;
    p.category = "Dev";
    p.name = "Private";

    ASSERT_TRUE (manager->savePreset (p));
    const auto file = manager->getPresetFile ("Dev", "Private");
    EXPECT_EQ (modeOf (file), (mode_t) 0644);

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    p.intensity = 0.5f;
    ASSERT_TRUE (manager->savePreset (p));
    EXPECT_EQ (modeOf (file), (mode_t) 0600);
    ASSERT_TRUE (manager->savePresetOver ("Dev", "Private", p));
    EXPECT_EQ (modeOf (file), (mode_t) 0600);

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Dev", "Private", loaded));
    EXPECT_EQ (loaded.intensity, 0.5f);
    ::umask (previous);
}

// An old preset folder on another file system: every folder is carried over piece by piece, as
// far as it can be, and nothing in the new folder is replaced.
TEST_F (PresetFolders, MigrationFromAnotherFileSystemMovesTheFolders)
{
    std::string pattern = "/dev/shm/vellmox-migration-XXXXXX";

    if (! juce::File ("/dev/shm").isDirectory() || ::mkdtemp (pattern.data()) == nullptr)
        GTEST_SKIP() << "no /dev/shm here to hold an old folder on another file system";

    const juce::File elsewhere (pattern);
    const ScopedRemoval cleanup (elsewhere);
    struct stat there {}, here {};
    ASSERT_EQ (::stat (elsewhere.getFullPathName().toRawUTF8(), &there), 0);
    ASSERT_EQ (::stat (appData.getFullPathName().toRawUTF8(), &here), 0);

    if (there.st_dev == here.st_dev)
        GTEST_SKIP() << "/dev/shm lies on the same file system as the temporary HOME";

    ASSERT_TRUE (baseDir().createDirectory().wasOk());
    makeLink (elsewhere.getFullPathName(), oldPresetsDir());

    const auto old = [&] (const char* path) { return elsewhere.getChildFile (path); };
    writeFile (old ("Acme/One.xml"), presetText ("one"));
    ASSERT_EQ (::chmod (old ("Acme/One.xml").getFullPathName().toRawUTF8(), 0600), 0);
    age (old ("Acme/One.xml"), 5000);
    writeFile (old ("Acme/Deeper/Two.xml"), presetText ("two"));
    makeLink ("One.xml", old ("Acme/Again.xml"));
    writeFile (old ("Piped/Plain.xml"), presetText ("plain"));
    makePipe (old ("Piped/pipe"));
    writeFile (old ("Busy/Theirs.xml"), presetText ("theirs"));
    writeFile (old ("Empty Target/Moved.xml"), presetText ("moved"));
    writeFile (old ("favorites.xml"), "<VellmoxFavorites version=\"1\"><F cat=\"Acme\" name=\"One\"/></VellmoxFavorites>");
    writeFile (old ("LOUD.XML"), presetText ("loud"));

    writeFile (presetsDir().getChildFile ("Busy/Mine.xml"), presetText ("mine"));
    ASSERT_TRUE (presetsDir().getChildFile ("Empty Target").createDirectory().wasOk());
    writeFile (presetsDir().getChildFile ("favorites.xml"),
               "<VellmoxFavorites version=\"1\"><F cat=\"Busy\" name=\"Mine\"/></VellmoxFavorites>");

    std::unique_ptr<PresetManager> manager;
    {
        HangGuard guard ({ old ("Piped/pipe") });
        manager = makeManager();
    }

    const auto moved = [&] (const char* path) { return presetsDir().getChildFile (path); };
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme", "Busy", "Empty Target", "Piped"));
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("Again", "One"));
    EXPECT_TRUE (moved ("Acme/One.xml").loadFileAsString().contains ("name=\"one\""));
    EXPECT_EQ (modeOf (moved ("Acme/One.xml")), (mode_t) 0600);
    EXPECT_LT (moved ("Acme/One.xml").getLastModificationTime().toMilliseconds(),
               (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (4000)).toMilliseconds());
    EXPECT_TRUE (moved ("Acme/Deeper/Two.xml").loadFileAsString().contains ("name=\"two\""));
    EXPECT_EQ (linkText (moved ("Acme/Again.xml")), "One.xml");
    EXPECT_TRUE (moved ("Piped/Plain.xml").loadFileAsString().contains ("name=\"plain\""));
    EXPECT_EQ (manager->getPresetNames ("Empty Target"), juce::StringArray ("Moved"));
    EXPECT_EQ (manager->getPresetNames ("Busy"), juce::StringArray ("Mine"));
    EXPECT_TRUE (moved ("LOUD.XML").existsAsFile());

    // What was carried over is gone from the old place; a pipe stays with its folder, and so
    // does a folder whose name is taken in the new one.
    EXPECT_FALSE (old ("Acme").exists());
    EXPECT_FALSE (old ("Empty Target").exists());
    EXPECT_FALSE (old ("Piped/Plain.xml").exists());
    EXPECT_TRUE (isPipe (old ("Piped/pipe")));
    EXPECT_FALSE (moved ("Piped/pipe").exists());
    EXPECT_TRUE (old ("Busy/Theirs.xml").loadFileAsString().contains ("name=\"theirs\""));
    EXPECT_FALSE (moved ("Busy/Theirs.xml").exists());

    // Old top-level files are copies; the newer favourites are kept.
    EXPECT_TRUE (old ("favorites.xml").existsAsFile());
    EXPECT_TRUE (manager->isFavorite ("Busy", "Mine"));
    EXPECT_FALSE (manager->isFavorite ("Acme", "One"));
    EXPECT_TRUE (moved (".migrated_v1").existsAsFile());

    // Nothing half-written was left in the new folders.
    for (auto& entry : juce::RangedDirectoryIterator (presetsDir(), true, ".vx*", juce::File::findFilesAndDirectories))
        ADD_FAILURE() << entry.getFile().getFullPathName();

    // Done once.
    writeFile (old ("Later/New.xml"), presetText ("later"));
    manager = makeManager();
    EXPECT_FALSE (moved ("Later").exists());
}
