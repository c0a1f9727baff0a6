// Names as Linux file systems take them: in the C library's "C" locale, case-sensitive, with a
// backslash as an ordinary character, and bytes that are not UTF-8 (Windows folds case, splits
// at a backslash, and Wine hands Unix names that are not UTF-8 to Windows programs as text).
#include "tests/presets/PresetTestSupport.h"

#include <cwctype>
#include <sys/stat.h>

#include <cstdio>
#include <string>

using vellmox::test::PresetFolders;

// The program runs in the "C" locale, where the Linux C library's iswalnum knows no letter
// outside ASCII: the shared sanitizeName cases would fail here if the cleaning asked it.
TEST (PresetNamesLinux, ProgramRunsWhereTheCLibraryKnowsNoLetterOutsideAscii)
{
    EXPECT_EQ (std::iswalnum (0xE9), 0) << "precondition: the process is in the C locale";
    EXPECT_EQ (PresetManager::sanitizeName (juce::String::fromUTF8 ("Caf\xc3\xa9")), juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

TEST_F (PresetFolders, NamesThatDifferOnlyInCaseAreSeparateEntries)
{
    auto manager = makeManager();
    const auto dev = presetsDir().getChildFile ("beta");

    for (auto* file : { "b.xml", "B.xml" })
        writeFile (dev.getChildFile (file), presetText (file));

    EXPECT_EQ (manager->getPresetNames ("beta"), juce::StringArray ("B", "b"));

    PresetManager::Preset p;
    ASSERT_TRUE (manager->loadPreset ("beta", "B", p));
    EXPECT_EQ (p.name, "B.xml");
    ASSERT_TRUE (manager->loadPreset ("beta", "b", p));
    EXPECT_EQ (p.name, "b.xml");

    // The old product's folders are passed over by their exact names only.
    const auto old = oldPresetsDir();
    writeFile (old.getChildFile ("INST/Kept.xml"), presetText ("INST"));
    writeFile (old.getChildFile ("inst/Moved.xml"), presetText ("lower-case inst"));
    ASSERT_TRUE (presetsDir().getChildFile (".migrated_v1").deleteFile());
    writeFile (factoryDir().getChildFile ("Acme.Audio/Factory.xml"), presetText ("factory"));

    manager = makeManager();
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme.Audio", "beta", "inst"));
    EXPECT_TRUE (old.getChildFile ("INST/Kept.xml").existsAsFile());
    EXPECT_FALSE (old.getChildFile ("inst").exists());

    // A listed name matches in its own case only: another case is cleaned.
    p = {};
    p.category = "acme.audio";
    p.name = "Take: one";
    const auto expected = presetsDir().getChildFile ("acme_audio/Take_ one.xml");
    EXPECT_EQ (manager->getPresetFile (p.category, p.name), expected);
    ASSERT_TRUE (manager->savePreset (p));
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_FALSE (presetsDir().getChildFile ("Acme.Audio/Take_ one.xml").exists());
}

TEST_F (PresetFolders, BackslashIsAnOrdinaryCharacterOfANameHere)
{
    auto manager = makeManager();
    writeFile (juce::File (presetsDir().getFullPathName() + "/Old\\Dev/Lead\\Pad.xml"), presetText ("backslash"));

    PresetManager::Preset p;
    ASSERT_TRUE (manager->loadPreset ("Old\\Dev", "Lead\\Pad", p));
    EXPECT_EQ (p.name, "backslash");
    EXPECT_TRUE (manager->deleteCategory ("Old\\Dev"));
    EXPECT_TRUE (manager->getCategories().isEmpty());

    // A migrated folder with a backslash in its name takes the saves its developer names exactly.
    writeFile (juce::File (oldPresetsDir().getFullPathName() + "/Old\\Dev/Old.xml"), presetText ("old"));
    ASSERT_TRUE (presetsDir().getChildFile (".migrated_v1").deleteFile());
    manager = makeManager();
    ASSERT_EQ (manager->getCategories(), juce::StringArray ("Old\\Dev"));

    p = {};
    p.category = "Old\\Dev";
    p.name = "Take: one";
    const auto expected = juce::File (presetsDir().getFullPathName() + "/Old\\Dev/Take_ one.xml");
    EXPECT_EQ (manager->getPresetFile (p.category, p.name), expected);
    ASSERT_TRUE (manager->savePreset (p));
    EXPECT_TRUE (expected.existsAsFile());
}

// Names from other systems that are not UTF-8 are left out of every list; nothing overflows.
TEST_F (PresetFolders, EntriesWhoseNamesAreNotUtf8AreLeftOut)
{
    writeFile (presetsDir().getChildFile ("Dev/Good.xml"), presetText ("Good"));
    const auto dev = presetsDir().getChildFile ("Dev").getFullPathName().toStdString();

    for (auto* raw : { "/Caf\xe9.xml", "/\xc0\xaf.xml", "/x\x80y.xml" })
    {
        ASSERT_TRUE (presetsDir().getChildFile ("Dev/Good.xml").copyFileTo (presetsDir().getChildFile ("Dev/tmp.xml")));
        ASSERT_EQ (::rename ((dev + "/tmp.xml").c_str(), (dev + raw).c_str()), 0);
    }

    ASSERT_EQ (::mkdir ((presetsDir().getFullPathName().toStdString() + "/Ma\xefve").c_str(), 0755), 0);

    auto manager = makeManager();
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Dev"));
    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray ("Good"));
}

// The factory installation and the migration pass over names that are not UTF-8.
TEST_F (PresetFolders, FactoryAndMigrationSkipNamesThatAreNotUtf8)
{
    writeFile (factoryDir().getChildFile ("Dev/Factory.xml"), presetText ("factory"));
    writeFile (oldPresetsDir().getChildFile ("Migrated.xml"), presetText ("migrated"));

    const auto oldPath = oldPresetsDir().getFullPathName().toStdString();
    const auto factoryPath = factoryDir().getChildFile ("Dev").getFullPathName().toStdString();
    ASSERT_EQ (::mkdir ((oldPath + "/Caf\xe9").c_str(), 0755), 0);
    ASSERT_EQ (::mkdir ((factoryDir().getFullPathName().toStdString() + "/\xff").c_str(), 0755), 0);
    writeFile (oldPresetsDir().getChildFile ("tmp.xml"), presetText ("x"));
    ASSERT_EQ (::rename ((oldPath + "/tmp.xml").c_str(), (oldPath + "/Old\xe9.xml").c_str()), 0);
    writeFile (factoryDir().getChildFile ("Dev/tmp.xml"), presetText ("x"));
    ASSERT_EQ (::rename ((factoryPath + "/tmp.xml").c_str(), (factoryPath + "/Fac\xe9.xml").c_str()), 0);

    auto manager = makeManager();
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Dev"));
    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray ("Factory"));
    EXPECT_TRUE (presetsDir().getChildFile ("Migrated.xml").existsAsFile());
    EXPECT_TRUE (presetsDir().getChildFile (".factory_installed_v6").existsAsFile());
    EXPECT_TRUE (presetsDir().getChildFile (".migrated_v1").existsAsFile());
}
