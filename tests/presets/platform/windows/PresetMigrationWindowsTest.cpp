// The new preset folder on another volume than the old one, as Wine shows a Linux user's folder
// that lies on another file system: MoveFileExW refuses to move across volumes, so every folder
// is carried over piece by piece as far as it can be, and links stay where they are. (The old
// folder, with its link, lies in the run's own folder: no Windows call removes a link that Wine
// made on its Unix side, and a delete through its path removes the file it points at.)
#include "tests/common/DiskEntries.h"
#include "tests/common/HangGuard.h"
#include "tests/presets/PresetTestSupport.h"

#include <windows.h>

using namespace vellmox::test;

namespace
{
// A fresh folder from which MoveFileExW cannot move into the given one; none when every folder
// here lies on the same volume.
juce::File folderOnAnotherVolumeThan (const juce::File& here)
{
    const juce::File candidate ("Z:\\dev\\shm");

    if (! candidate.isDirectory())
        return {};

    const auto folder = candidate.getNonexistentChildFile ("vellmox-migration", {}, false);
    const auto probe = folder.getChildFile ("probe");

    if (! probe.createDirectory())
        return {};

    const auto target = here.getChildFile ("probe-moved");
    const bool moved = ::MoveFileExW (probe.getFullPathName().toWideCharPointer(),
                                      target.getFullPathName().toWideCharPointer(), MOVEFILE_WRITE_THROUGH) != 0;
    const auto error = ::GetLastError();
    target.deleteRecursively();
    probe.deleteRecursively();

    if (moved || error != ERROR_NOT_SAME_DEVICE)
    {
        folder.deleteRecursively();
        return {};
    }

    return folder;
}
} // namespace

TEST_F (PresetFolders, MigrationToAnotherVolumeCopiesWhatItCanAndLeavesLinks)
{
    const auto elsewhere = folderOnAnotherVolumeThan (appData);

    if (elsewhere == juce::File())
        GTEST_SKIP() << "no folder on another volume here";

    const ScopedRemoval cleanup (elsewhere);
    ASSERT_TRUE (baseDir().createDirectory().wasOk());
    makeLink (elsewhere.getFullPathName(), baseDir().getChildFile ("FX"));

    const auto old = [&] (const char* path) { return oldPresetsDir().getChildFile (path); };
    writeFile (old ("Acme/One.xml"), presetText ("one"));
    age (old ("Acme/One.xml"), 5000);
    writeFile (old ("Acme/Deeper/Two.xml"), presetText ("two"));
    writeFile (old ("Busy/Theirs.xml"), presetText ("theirs"));
    makeLink ("../Busy/Theirs.xml", old ("Acme/Again.xml"));
    writeFile (old ("Empty Target/Moved.xml"), presetText ("moved"));
    writeFile (presetsDir().getChildFile ("Busy/Mine.xml"), presetText ("mine"));
    ASSERT_TRUE (presetsDir().getChildFile ("Empty Target").createDirectory().wasOk());

    auto manager = makeManager();

    const auto moved = [&] (const char* path) { return presetsDir().getChildFile (path); };
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme", "Busy", "Empty Target"));
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("One"));
    EXPECT_TRUE (moved ("Acme/One.xml").loadFileAsString().contains ("name=\"one\""));
    EXPECT_LT (moved ("Acme/One.xml").getLastModificationTime().toMilliseconds(),
               (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (4000)).toMilliseconds());
    EXPECT_TRUE (moved ("Acme/Deeper/Two.xml").loadFileAsString().contains ("name=\"two\""));
    EXPECT_EQ (manager->getPresetNames ("Empty Target"), juce::StringArray ("Moved"));
    EXPECT_EQ (manager->getPresetNames ("Busy"), juce::StringArray ("Mine"));

    // Copied files are gone from the old place; the link stays there with its folder, and so
    // does a folder whose name is taken in the new one.
    EXPECT_FALSE (old ("Acme/One.xml").exists());
    EXPECT_FALSE (old ("Acme/Deeper").exists());
    EXPECT_TRUE (old ("Acme/Again.xml").loadFileAsString().contains ("name=\"theirs\""));
    EXPECT_FALSE (moved ("Acme/Again.xml").exists());
    EXPECT_FALSE (old ("Empty Target").exists());
    EXPECT_TRUE (old ("Busy/Theirs.xml").loadFileAsString().contains ("name=\"theirs\""));
    EXPECT_FALSE (moved ("Busy/Theirs.xml").exists());
    EXPECT_TRUE (moved (".migrated_v1").existsAsFile());

    // Nothing half-written was left in the new folders.
    for (auto& entry : juce::RangedDirectoryIterator (presetsDir(), true, ".vx*", juce::File::findFilesAndDirectories))
        ADD_FAILURE() << entry.getFile().getFullPathName();
}
