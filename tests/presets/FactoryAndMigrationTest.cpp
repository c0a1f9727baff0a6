/*
 * Tests how a PresetManager, built by the PresetFolders fixture, prepares the user's preset folder
 * when it starts. It installs factory presets from factoryDir into presetsDir once, guarded by a
 * ".factory_installed_v6" marker. It moves or copies an old preset folder into the new one once,
 * guarded by ".migrated_v1". Each test writes files into factoryDir, presetsDir or oldPresetsDir,
 * builds a manager with makeManager, and then checks categories, preset names, loaded contents and
 * the entries left on disk. Further tests compare the bundle's shipped presets with the sources,
 * and check that saves reuse installed folder names exactly while cleaning every other developer
 * text.
 */
#include "tests/presets/PresetPlatform.h"
#include "tests/presets/PresetTestSupport.h"

using vellmox::test::PresetFolders;

namespace
{
// Lists only the folder's own entries, files and folders alike, not recursing. The sort is
// case-sensitive, so dot names come first and upper case precedes lower case: ".migrated_v1",
// "Acme", "LOUD.XML", "Snapshots", "favorites.xml".
juce::StringArray entryNames (const juce::File& folder)
{
    juce::StringArray names;

    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST_F (PresetFolders, FactoryPresetsAreInstalledOnceBesideTheUsersOwn)
{
    // Only .xml files inside a first-level developer folder count as presets. readme.txt,
    // Deeper/Hidden.xml and the top-level Top.xml must not show up as presets afterwards.
    writeFile (factoryDir().getChildFile ("Acme/Warm.xml"), presetText ("factory warm"));
    writeFile (factoryDir().getChildFile ("Acme/Cold.xml"), presetText ("factory cold"));
    writeFile (factoryDir().getChildFile ("Acme/readme.txt"), "not a preset");
    writeFile (factoryDir().getChildFile ("Acme/Deeper/Hidden.xml"), presetText ("too deep"));
    writeFile (factoryDir().getChildFile ("Odd.Name & Co/First.xml"), presetText ("odd"));
    writeFile (factoryDir().getChildFile ("Top.xml"), presetText ("top"));

    // The user already has a folder of that name, with a preset of the same name and one of
    // their own; older markers lie about.
    writeFile (presetsDir().getChildFile ("Acme/Warm.xml"), presetText ("user warm"));
    // Markers v1 to v5 must not stop the install, because only the v6 marker counts, and the later
    // entry check shows they are gone afterwards.
    writeFile (presetsDir().getChildFile ("Acme/Mine.xml"), presetText ("mine"));
    for (int v = 1; v <= 5; ++v)
        writeFile (presetsDir().getChildFile (".factory_installed_v" + juce::String (v)), {});

    auto manager = makeManager();

    // Folder names keep their dot and ampersand, and categories come back sorted.
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme", "Odd.Name & Co"));
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("Cold", "Mine", "Warm"));
    EXPECT_EQ (manager->getPresetNames ("Odd.Name & Co"), juce::StringArray ("First"));
    EXPECT_FALSE (presetsDir().getChildFile ("Top.xml").exists());

    PresetManager::Preset p;
    // The factory copy replaced the user's preset of the same name, so its stored name is "factory
    // warm", while the user's own Mine survives beside it.
    ASSERT_TRUE (manager->loadPreset ("Acme", "Warm", p));
    EXPECT_EQ (p.name, "factory warm");
    ASSERT_TRUE (manager->loadPreset ("Odd.Name & Co", "First", p));
    EXPECT_EQ (p.name, "odd");

    // A start without an old folder still leaves the migration marker, so exactly two markers and
    // the two developer folders remain.
    EXPECT_EQ (entryNames (presetsDir()),
               juce::StringArray (".factory_installed_v6", ".migrated_v1", "Acme", "Odd.Name & Co"));

    // Later starts copy nothing until the marker is removed.
    ASSERT_TRUE (manager->deletePreset ("Acme", "Cold"));
    // The marker is on disk, so this start copies nothing and the deleted Cold stays gone.
    manager = makeManager();
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("Mine", "Warm"));

    // Removing the marker makes the next start install again, which brings Cold back.
    ASSERT_TRUE (presetsDir().getChildFile (".factory_installed_v6").deleteFile());
    manager = makeManager();
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ("Cold", "Mine", "Warm"));
}

TEST_F (PresetFolders, FactoryMarkerIsWrittenOnlyWhenTheFactoryFolderExists)
{
    // Without a factory folder no marker is written, so a factory folder that appears later still
    // gets installed.
    makeManager();
    EXPECT_FALSE (presetsDir().getChildFile (".factory_installed_v6").exists());

    ASSERT_TRUE (factoryDir().createDirectory().wasOk());
    writeFile (factoryDir().getChildFile ("Loose.xml"), presetText ("loose"));
    auto manager = makeManager();
    // A factory folder holding only a loose top-level file still counts as installed, yet it
    // yields no category.
    EXPECT_TRUE (presetsDir().getChildFile (".factory_installed_v6").existsAsFile());
    EXPECT_TRUE (manager->getCategories().isEmpty());
}

TEST_F (PresetFolders, FactoryFolderThatClashesWithAUserFileIsSkipped)
{
    writeFile (factoryDir().getChildFile ("Clash/One.xml"), presetText ("one"));
    writeFile (factoryDir().getChildFile ("Fine/Two.xml"), presetText ("two"));
    // A user file has the name of a factory folder. That folder is skipped without touching the
    // file, Fine is still installed, and the marker is still written.
    writeFile (presetsDir().getChildFile ("Clash"), "a file of the user's");

    auto manager = makeManager();
    EXPECT_EQ (presetsDir().getChildFile ("Clash").loadFileAsString(), "a file of the user's");
    EXPECT_EQ (manager->getPresetNames ("Fine"), juce::StringArray ("Two"));
    EXPECT_TRUE (presetsDir().getChildFile (".factory_installed_v6").existsAsFile());
}

// The presets that ship in the bundle are installed from beside the module and all load.
TEST_F (PresetFolders, ShippedFactoryPresetsInstallFromTheBundleAndLoad)
{
    const auto bundleModuleDir = vellmox::test::productModuleFolder();
    const auto sourceFactoryDir = juce::File (VELLMOX_SOURCE_DIR).getChildFile ("resources/Presets");
    ASSERT_TRUE (sourceFactoryDir.isDirectory());
    ASSERT_TRUE (bundleModuleDir.getChildFile ("Presets").isDirectory());

    // Built directly on the real bundle module folder rather than the fixture's factory folder, so
    // the shipped Presets folder is the source.
    PresetManager manager (appData, bundleModuleDir);
    const auto categories = manager.getCategories();
    ASSERT_FALSE (categories.isEmpty());

    int count = 0;

    for (auto& developer : categories)
    {
        // Shipped developer folder names must already be in the cleaned form, and each preset's
        // file name must be its cleaned name.
        EXPECT_EQ (PresetManager::sanitizeName (developer), developer);

        for (auto& name : manager.getPresetNames (developer))
        {
            SCOPED_TRACE (developer + "/" + name);
            PresetManager::Preset p;
            ASSERT_TRUE (manager.loadPreset (developer, name, p));
            EXPECT_EQ (p.category, developer);
            EXPECT_EQ (PresetManager::sanitizeName (p.name), name);
            EXPECT_TRUE (p.pluginPath.startsWithChar ('/'));
            EXPECT_GT (p.intensity, 0.0f);
            EXPECT_LE (p.intensity, 1.0f);
            // Each loaded preset must have its source file at developer/name.xml.
            EXPECT_TRUE (sourceFactoryDir.getChildFile (developer).getChildFile (name + ".xml").existsAsFile());
            ++count;
        }
    }

    // At least four shipped presets must load.
    EXPECT_GE (count, 4);
}

//==============================================================================
TEST_F (PresetFolders, MigrationWithoutAnOldFolderOnlyLeavesItsMarker)
{
    auto manager = makeManager();
    EXPECT_EQ (entryNames (presetsDir()), juce::StringArray (".migrated_v1"));
}

TEST_F (PresetFolders, MigrationMovesDeveloperFoldersAndCopiesTopLevelXmlOnce)
{
    const auto old = oldPresetsDir();
    // Old folders named INST, FX and Snapshots are not migrated and stay in the old folder.
    for (auto* skipped : { "INST", "FX", "Snapshots" })
        writeFile (old.getChildFile (skipped).getChildFile ("Kept.xml"), presetText (skipped));
    writeFile (old.getChildFile ("Acme/Old.xml"), presetText ("old"));
    // The new folder already has a non-empty Busy, so the old Busy is left where it is.
    writeFile (old.getChildFile ("Busy/Theirs.xml"), presetText ("theirs"));
    // A top-level file with an upper-case .XML extension is copied, while notes.txt is not.
    writeFile (old.getChildFile ("LOUD.XML"), presetText ("loud"));
    writeFile (old.getChildFile ("notes.txt"), "notes");
    writeFile (old.getChildFile ("favorites.xml"),
               "<VellmoxFavorites version=\"1\"><F cat=\"Acme\" name=\"Old\"/></VellmoxFavorites>");

    // A folder of the same name that holds files already is left alone, and so is the old one.
    writeFile (presetsDir().getChildFile ("Busy/Mine.xml"), presetText ("mine"));
    writeFile (presetsDir().getChildFile ("favorites.xml"),
               "<VellmoxFavorites version=\"1\"><F cat=\"Busy\" name=\"Mine\"/></VellmoxFavorites>");

    auto manager = makeManager();

    // Only Acme was moved out. Copied top-level files such as LOUD.XML remain in the old folder
    // too.
    EXPECT_EQ (entryNames (old), juce::StringArray ("Busy", "FX", "INST", "LOUD.XML", "Snapshots", "favorites.xml", "notes.txt"));
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme", "Busy"));
    EXPECT_EQ (manager->getPresetNames ("Busy"), juce::StringArray ("Mine"));
    EXPECT_TRUE (presetsDir().getChildFile ("LOUD.XML").existsAsFile());
    EXPECT_FALSE (presetsDir().getChildFile ("notes.txt").exists());

    // Old top-level files never replace those of the new folder: the newer favourites stay.
    EXPECT_EQ (manager->getFavoritePresets(), (PresetManager::FavoriteList { { "Busy", "Mine" } }));
    // The old favourites file names Acme/Old, but the new favourites file is kept, so that star
    // does not exist.
    EXPECT_FALSE (manager->isFavorite ("Acme", "Old"));

    // Done once: what reappears in the old folder stays there.
    writeFile (old.getChildFile ("Later/New.xml"), presetText ("later"));
    // The migration marker is present, so a second start ignores what was added to the old folder
    // since.
    manager = makeManager();
    EXPECT_FALSE (presetsDir().getChildFile ("Later").exists());
}

TEST_F (PresetFolders, MigratingAFolderNeverRemovesAFileOfTheSameName)
{
    // The old folder holds a folder called favorites.xml while the new one holds a file of that
    // name. The file and its star must survive, and the old folder stays in place.
    writeFile (oldPresetsDir().getChildFile ("favorites.xml/Inner.xml"), presetText ("inner"));
    writeFile (oldPresetsDir().getChildFile ("Empty Target/Moved.xml"), presetText ("moved"));
    writeFile (presetsDir().getChildFile ("favorites.xml"),
               "<VellmoxFavorites version=\"1\"><F cat=\"Dev\" name=\"One\"/></VellmoxFavorites>");
    // An existing but empty target folder still accepts the moved folder's contents.
    ASSERT_TRUE (presetsDir().getChildFile ("Empty Target").createDirectory().wasOk());

    auto manager = makeManager();
    EXPECT_TRUE (presetsDir().getChildFile ("favorites.xml").existsAsFile());
    EXPECT_TRUE (manager->isFavorite ("Dev", "One"));
    EXPECT_TRUE (oldPresetsDir().getChildFile ("favorites.xml/Inner.xml").existsAsFile());
    EXPECT_EQ (manager->getPresetNames ("Empty Target"), juce::StringArray ("Moved"));
}

// Factory and migrated copies of names that only just fit the file system arrive. (Names that
// are not UTF-8: platform/linux/PresetNamesLinuxTest.cpp.)
TEST_F (PresetFolders, FactoryAndMigrationCopyLongNames)
{
    // The two-byte escape pair repeated 122 times gives a 244-byte name, 248 with ".xml".
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\x96"), 122);
    // Written in place: the framework's own writing goes through a longer temporary name.
    const auto writeInPlace = [] (const juce::File& file, const juce::String& text)
    {
        // A failed ASSERT here returns only from the lambda, so the checks that follow in the test
        // still run.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        out << text;
    };
    writeInPlace (factoryDir().getChildFile ("Dev").getChildFile (longName + ".xml"), presetText ("factory"));
    // The old folder's top-level long-named file is copied into the root of presetsDir.
    writeInPlace (oldPresetsDir().getChildFile (longName + ".xml"), presetText ("migrated"));

    auto manager = makeManager();
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Dev"));
    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray (longName));
    EXPECT_TRUE (presetsDir().getChildFile (longName + ".xml").existsAsFile());
    EXPECT_TRUE (presetsDir().getChildFile (".factory_installed_v6").existsAsFile());
    EXPECT_TRUE (presetsDir().getChildFile (".migrated_v1").existsAsFile());
}

// The bundle carries exactly the factory presets of the sources: none deleted since survive.
TEST (ShippedPresets, BundleHoldsExactlyTheSourcesPresets)
{
    const auto bundlePresets = vellmox::test::productModuleFolder().getChildFile ("Presets");
    const auto sourcePresets = juce::File (VELLMOX_SOURCE_DIR).getChildFile ("resources/Presets");

    // Collects paths relative to each root, recursively, and sorts them. Any file present in only
    // one tree fails the comparison.
    const auto relativeFiles = [] (const juce::File& folder)
    {
        juce::StringArray names;
        for (auto& file : folder.findChildFiles (juce::File::findFiles, true))
            names.add (file.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    };

    ASSERT_TRUE (bundlePresets.isDirectory());
    EXPECT_EQ (relativeFiles (bundlePresets), relativeFiles (sourcePresets));
}

// Folders that the factory installation and the migration bring keep names that no cleaned
// text gives: a save whose developer names one exactly goes into it. Every other developer text
// is cleaned, and none reaches outside the preset folder.
TEST_F (PresetFolders, SavesGoIntoFactoryAndMigratedFoldersAsTheyStand)
{
    // The paths are joined as text so that names such as "~" and a leading dot reach the file
    // system as written.
    for (auto folder : { "Acme.Audio", ".Hidden Dev", "~" })
        writeFile (juce::File (factoryDir().getFullPathName() + "/" + folder + "/Factory.xml"), presetText ("factory"));
    writeFile (oldPresetsDir().getChildFile ("Old&Dev/Old.xml"), presetText ("old"));

    auto manager = makeManager();
    // Case-sensitive order: '.' sorts before 'A', and '~' sorts last.
    ASSERT_EQ (manager->getCategories(), juce::StringArray (".Hidden Dev", "Acme.Audio", "Old&Dev", "~"));

    struct Case { const char* developer; const char* folder; };
    // Exact names of existing folders are used unchanged. Anything else is cleaned: "Acme.Audio "
    // becomes "Acme_Audio", "Acme.Audio/.." turns '/', '.', '.' into "___", leading "../", "/" and
    // "~/" are dropped, and "." or ".." becomes "untitled".
    const Case cases[] = {
        { "Acme.Audio", "Acme.Audio" },
        { ".Hidden Dev", ".Hidden Dev" },
        { "~", "~" },
        { "Old&Dev", "Old&Dev" },
        { "Acme.Audio ", "Acme_Audio" },
        { "..", "untitled" },
        { ".", "untitled" },
        { "a/b", "a_b" },
        { "../Acme.Audio", "Acme_Audio" },
        { "Acme.Audio/..", "Acme_Audio___" },
        { "/tmp", "tmp" },
        { "~/x", "x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.developer);
        PresetManager::Preset p;
        p.category = c.developer;
        p.name = "Take: one";
        // The preset name "Take: one" is cleaned to "Take_ one" in every case.
        const auto expected = juce::File (presetsDir().getFullPathName() + "/" + c.folder + "/Take_ one.xml");
        EXPECT_EQ (manager->getPresetFile (p.category, p.name), expected);
        ASSERT_TRUE (manager->savePreset (p));
        EXPECT_TRUE (expected.existsAsFile());
    }

    // Searches the whole home folder for the saved name. Every copy must sit in a direct subfolder
    // of presetsDir, which shows that no developer text escaped it.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (auto& file : home.findChildFiles (juce::File::findFiles, true, "Take_ one.xml"))
        EXPECT_EQ (file.getParentDirectory().getParentDirectory(), presetsDir()) << file.getFullPathName();
    // Saving into Acme.Audio left its factory preset in place.
    EXPECT_TRUE (juce::File (presetsDir().getFullPathName() + "/Acme.Audio/Factory.xml").existsAsFile());
}
