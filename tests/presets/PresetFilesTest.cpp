/*
 * Tests of what PresetManager does on disk, each built on the PresetFolders fixture: a test makes
 * a manager with makeManager, lays out files with writeFile and presetText, calls the manager and
 * then checks both its answers and the files left behind. The cases cover name cleaning, a save
 * read back field by field, the attributes left out by default, refused and failing saves, damaged
 * preset files, how folders and files are listed and resolved, names that try to leave the preset
 * folder, and favourites. fullPreset and expectSamePreset are shared by most tests. A record is
 * often filled by fullPreset first so that a failed load can be seen to leave it untouched.
 */
#include "base/FileStamp.h"
#include "tests/common/DiskEntries.h"
#include "tests/presets/PresetPlatform.h"
#include "tests/presets/PresetTestSupport.h"

#include <filesystem>

using vellmox::test::PresetFolders;
using vellmox::test::snapshotTree;

namespace
{
// Reads the bytes of a literal as UTF-8, so the non-ASCII names below don't depend on how
// juce::String's plain const char* constructor treats bytes above 127.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Sets every field away from its default, so a round trip that drops or defaults a field shows up.
// The name and category hold characters that cleaning changes. Tests also use it as the "before"
// state of a record, to prove that a failed load wrote nothing into it.
PresetManager::Preset fullPreset()
{
    PresetManager::Preset p;
    // The slash goes to an underscore in the file name ("Lead_Pad (7%).xml"), but the name
    // attribute inside the file keeps it.
    p.name = "Lead/Pad (7%)";
    p.category = "Acme & Co";
    p.pluginPath = "/usr/lib/vst3/Some Synth.vst3";
    // A float attribute is written as the double it widens to, so 0.3f appears on disk as
    // 0.300000011920929.
    p.intensity = 0.3f;
    p.lockedParams = { 0, 3, 17 };
    p.synthStateBase64 = "AAECAwQ=";
    p.windowWidth = 820;
    p.windowHeight = 640;
    // This colour has its top bit set, so it is written signed: 4280948546 - 4294967296 =
    // -14018750, the value checked in the saved text further down.
    p.customColor = 0xFF2A1742;
    // The last entry is all empty, to check that an empty group survives the round trip as it
    // stands.
    p.parameterGroups = { { "Filter", "", "Cutoff" }, { "Filter", "Env", "Attack" }, { "", "", "" } };
    return p;
}

// Compares field by field, so a failure names the field that differs rather than just the whole
// record.
void expectSamePreset (const PresetManager::Preset& a, const PresetManager::Preset& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.category, b.category);
    EXPECT_EQ (a.pluginPath, b.pluginPath);
    EXPECT_EQ (a.intensity, b.intensity);
    EXPECT_EQ (a.lockedParams, b.lockedParams);
    EXPECT_EQ (a.synthStateBase64, b.synthStateBase64);
    EXPECT_EQ (a.windowWidth, b.windowWidth);
    EXPECT_EQ (a.windowHeight, b.windowHeight);
    EXPECT_EQ (a.customColor, b.customColor);
    EXPECT_EQ (a.parameterGroups, b.parameterGroups);
}
} // namespace

//==============================================================================
// The test program never sets a locale, so it runs in "C", where the Linux C library's iswalnum
// knows no letter outside ASCII (platform/linux/PresetNamesLinuxTest.cpp checks that): there the
// cases below would fail if the cleaning asked the C library.
TEST (PresetNames, SanitizeNameKeepsLettersOfEveryScriptInAnyLocale)
{
    struct Case { juce::String input, expected; };
    // Each pair is a raw name and its expected cleaned form. Outer spaces are trimmed; '/', '.',
    // '\\', ':', '&', '\'', ',', tab and the no-break space, dash and check mark become '_'.
    // Leading '-', '_' and path pieces are dropped ("../../etc/passwd" gives "etc_passwd"). A name
    // left empty becomes "untitled". Letters and digits of any script stay.
    const Case cases[] = {
        { "Lead/Pad", "Lead_Pad" },
        { " Bass (50%) ", "Bass (50%)" },
        { "...", "untitled" },
        { "", "untitled" },
        { "-Init", "Init" },
        { "_ Init", " Init" },
        { "a\tb", "a_b" },
        { "x.y\\z:w&'q,", "x_y_z_w__q_" },
        { "../../etc/passwd", "etc_passwd" },
        { "~", "untitled" },
        { utf8 ("Caf\xc3\xa9"), utf8 ("Caf\xc3\xa9") },
        { utf8 ("\xd0\x9a\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb8\xd1\x88\xd0\xb8"), utf8 ("\xd0\x9a\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb8\xd1\x88\xd0\xb8") },
        { utf8 ("\xe9\x9f\xb3\xe8\x89\xb2 \xd9\xa3"), utf8 ("\xe9\x9f\xb3\xe8\x89\xb2 \xd9\xa3") },      // CJK and an Arabic-Indic digit
        { utf8 ("Pad\xc2\xa0\xe2\x80\x94\xe2\x9c\x93"), "Pad___" },                                       // no-break space, dash, check mark
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::sanitizeName (c.input), c.expected) << c.input;
}

//==============================================================================
TEST_F (PresetFolders, SavedPresetReadsBackWithEveryField)
{
    auto manager = makeManager();
    const auto preset = fullPreset();

    ASSERT_TRUE (manager->savePreset (preset));

    // The category "Acme & Co" cleans to "Acme _ Co" and the name to "Lead_Pad (7%)", so the file
    // lies one folder deep under the cleaned names.
    const auto file = presetsDir().getChildFile ("Acme _ Co/Lead_Pad (7%).xml");
    EXPECT_EQ (manager->getPresetFile (preset.category, preset.name), file);
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    // Saved files start with a UTF-8 XML declaration followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("customColor=\"-14018750\""));
    EXPECT_TRUE (text.contains ("intensity=\"0.300000011920929\""));
    // Inside the file the name stays as typed; only the path on disk is cleaned.
    EXPECT_TRUE (text.contains ("name=\"Lead/Pad (7%)\""));

    // Categories and preset names are listed from folder and file names, so they come back in
    // their cleaned form rather than as typed.
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Acme _ Co"));
    EXPECT_EQ (manager->getPresetNames ("Acme _ Co"), juce::StringArray ("Lead_Pad (7%)"));

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Acme _ Co", "Lead_Pad (7%)", loaded));
    // Loading by the cleaned names gives back the original name and category from the attributes.
    expectSamePreset (loaded, preset);
}

TEST_F (PresetFolders, OptionalPartsAreLeftOutAndReadBackAsDefaults)
{
    auto manager = makeManager();
    PresetManager::Preset p;
    p.name = "Plain";
    p.category = "Dev";
    p.intensity = 1.0f;

    ASSERT_TRUE (manager->savePreset (p));

    const auto xml = juce::parseXML (manager->getPresetFile ("Dev", "Plain"));
    ASSERT_NE (xml, nullptr);
    // A whole-number intensity is written with one decimal place, "1.0".
    EXPECT_EQ (xml->getStringAttribute ("intensity"), "1.0");

    // Attributes whose value is still the default are left out of the file.
    for (auto* attribute : { "synthStateBase64", "windowWidth", "windowHeight", "customColor" })
        EXPECT_FALSE (xml->hasAttribute (attribute)) << attribute;

    // LockedParams is always written, even when empty, while ParameterGroups is left out when
    // there are none.
    ASSERT_NE (xml->getChildByName ("LockedParams"), nullptr);
    EXPECT_EQ (xml->getChildByName ("LockedParams")->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildByName ("ParameterGroups"), nullptr);

    // The record starts full, so every field the file leaves out must be reset to its default by
    // loading rather than kept from the record.
    PresetManager::Preset loaded = fullPreset();
    ASSERT_TRUE (manager->loadPreset ("Dev", "Plain", loaded));
    expectSamePreset (loaded, p);
}

TEST_F (PresetFolders, SavingRefusesEmptyNamesAndReplacesFilesOfTheSameCleanName)
{
    auto manager = makeManager();
    PresetManager::Preset p = fullPreset();

    // An empty name or an empty category refuses the save before anything is created, so no
    // category folder appears.
    p.name = "";
    EXPECT_FALSE (manager->savePreset (p));
    p.name = "x";
    p.category = "";
    EXPECT_FALSE (manager->savePreset (p));
    EXPECT_TRUE (manager->getCategories().isEmpty());

    p.category = "Dev";
    // "Lead/Pad" and "Lead.Pad" both clean to "Lead_Pad", so the second save replaces the first
    // file instead of adding one.
    p.name = "Lead/Pad";
    p.pluginPath = "first";
    ASSERT_TRUE (manager->savePreset (p));
    p.name = "Lead.Pad";
    p.pluginPath = "second";
    ASSERT_TRUE (manager->savePreset (p));

    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray ("Lead_Pad"));

    PresetManager::Preset loaded;
    ASSERT_TRUE (manager->loadPreset ("Dev", "Lead_Pad", loaded));
    // The loaded name is the one stored by the last save, while the listing shows the shared file
    // name.
    EXPECT_EQ (loaded.name, "Lead.Pad");
    EXPECT_EQ (loaded.pluginPath, "second");
}

TEST_F (PresetFolders, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    auto manager = makeManager();
    PresetManager::Preset p = fullPreset();
    p.category = "Dev";

    // A name too long for the file system: the write fails cleanly.
    p.name = juce::String::repeatedString ("n", 300);
    // 300 'n's plus ".xml" is well over the 255-byte file name limit, so the save fails rather
    // than shortening the name.
    EXPECT_FALSE (manager->savePreset (p));

    // A folder where the preset file belongs cannot be replaced: it stays as it was.
    p.name = "Taken";
    // A folder with a file inside, placed at the path of the preset file, blocks the save.
    const auto blocker = manager->getPresetFile (p.category, p.name);
    writeFile (blocker.getChildFile ("keep.txt"), "kept");
    EXPECT_FALSE (manager->savePreset (p));
    EXPECT_EQ (blocker.getChildFile ("keep.txt").loadFileAsString(), "kept");

    // The one entry is the blocking folder, so neither failed save left a temporary file in Dev.
    EXPECT_EQ (presetsDir().getChildFile ("Dev").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

//==============================================================================
// Preset files that others wrote: each loads as far as it can, or fails and leaves the record.
TEST_F (PresetFolders, MalformedPresetFilesLoadWithDefaultsOrFailCleanly)
{
    // label names the case in the trace, loads is the expected result, and check runs on the
    // record only when the load succeeds.
    struct Case
    {
        const char* label;
        juce::String text;
        bool loads;
        std::function<void (const PresetManager::Preset&)> check;
    };

    // Wraps attributes in the expected root element, with an empty LockedParams child unless other
    // children are given.
    const auto root = [] (const juce::String& attributes, const juce::String& children = "<LockedParams/>")
    {
        return "<?xml version=\"1.0\"?><VellmoxPreset " + attributes + ">" + children + "</VellmoxPreset>";
    };

    // Parse errors, an empty file, the wrong root, a root of another case and a DOCTYPE with a
    // self-referring entity all fail. Files with the correct root load and read unusable values as
    // defaults.
    const Case cases[] = {
        { "not xml", "this is not xml", false, {} },
        { "empty file", "", false, {} },
        { "wrong root", "<VellmoxFavorites name=\"x\"/>", false, {} },
        { "root in other case", "<vellmoxpreset name=\"x\"/>", false, {} },
        { "doctype", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><VellmoxPreset name=\"&a;\"/>", false, {} },
        { "nothing but the root", "<VellmoxPreset/>", true, [] (auto& p)
          {
              EXPECT_EQ (p.name, "");
              // 0.3 is the intensity used when the attribute is missing. The nan, -inf and 1e300
              // cases (1e300 is past the float range) fall back to it too, while the non-numeric
              // "loud" reads as 0.0.
              EXPECT_EQ (p.intensity, 0.3f);
              EXPECT_TRUE (p.lockedParams.empty());
              EXPECT_TRUE (p.parameterGroups.empty());
              EXPECT_EQ (p.customColor, 0u);
          } },
        { "non-numeric values", root ("intensity=\"loud\" windowWidth=\"wide\" customColor=\"red\"",
                                      "<LockedParams><Param index=\"x\"/><Param/></LockedParams>"), true, [] (auto& p)
          {
              EXPECT_EQ (p.intensity, 0.0f);
              EXPECT_EQ (p.windowWidth, 0);
              EXPECT_EQ (p.customColor, 0u);
              // A Param with a non-numeric index and one with no index both read as 0, and the
              // duplicate is kept.
              EXPECT_EQ (p.lockedParams, (std::vector<int> { 0, 0 }));
          } },
        { "not finite or too large for a float", root ("intensity=\"nan\""), true, [] (auto& p) { EXPECT_EQ (p.intensity, 0.3f); } },
        { "infinite intensity", root ("intensity=\"-inf\""), true, [] (auto& p) { EXPECT_EQ (p.intensity, 0.3f); } },
        { "huge intensity", root ("intensity=\"1e300\""), true, [] (auto& p) { EXPECT_EQ (p.intensity, 0.3f); } },
        { "huge and extreme integers", root ("windowWidth=\"99999999999999999999999\" windowHeight=\"-2147483648\" customColor=\"-99999999999\"",
                                             "<LockedParams><Param index=\"-2147483648\"/><Param index=\"2147483648\"/>"
                                             "<Param index=\"-5\"/><Param index=\"5\"/><Param index=\"5\"/></LockedParams>"), true, [] (auto& p)
          {
              // Values outside the int range read as 0. The smallest int, -2147483648, is kept,
              // but 2147483648, one past the largest, becomes 0. Negative and repeated indices are
              // kept as written. In the next case, an unsigned 4280948546 reads as the same colour
              // as the signed -14018750.
              EXPECT_EQ (p.windowWidth, 0);
              EXPECT_EQ (p.windowHeight, std::numeric_limits<int>::min());
              EXPECT_EQ (p.customColor, 0u);
              EXPECT_EQ (p.lockedParams, (std::vector<int> { std::numeric_limits<int>::min(), 0, -5, 5, 5 }));
          } },
        { "colour written unsigned", root ("customColor=\"4280948546\""), true, [] (auto& p) { EXPECT_EQ (p.customColor, 0xFF2A1742u); } },
        { "undecodable state", root ("synthStateBase64=\"not base64!\""), true, [] (auto& p) { EXPECT_EQ (p.synthStateBase64, ""); } },
        { "truncated state", root ("synthStateBase64=\"AAECA\""), true, [] (auto& p) { EXPECT_EQ (p.synthStateBase64, ""); } },
        { "children in other case, repeated containers", root ("name=\"n\"",
                                             "<lockedparams><param index=\"2\"/><Other index=\"9\"/></lockedparams>"
                                             "<LockedParams><Param index=\"8\"/></LockedParams>"
                                             "<parametergroups><pg g=\"G\"/><PG s=\"S\" p=\"P\"/></parametergroups>"), true, [] (auto& p)
          {
              EXPECT_EQ (p.name, "n");
              // Inside the root, child names match in any case. Only the first LockedParams
              // container is read, so the later one holding 8 is ignored. Within it, only Param
              // entries count, so "Other" is skipped.
              EXPECT_EQ (p.lockedParams, (std::vector<int> { 2 }));
              // Missing group attributes read as empty strings.
              EXPECT_EQ (p.parameterGroups, (std::vector<ParameterGroupEntry> { { "G", "", "" }, { "", "S", "P" } }));
          } },
    };

    auto manager = makeManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Every case overwrites the same file, so each load sees only its own text.
        writeFile (presetsDir().getChildFile ("Dev/Case.xml"), c.text);

        // The record starts full so that a failed load can be checked to have changed no field.
        auto record = fullPreset();
        const bool loaded = manager->loadPreset ("Dev", "Case", record);
        EXPECT_EQ (loaded, c.loads);

        if (loaded)
            c.check (record);
        else
            expectSamePreset (record, fullPreset());
    }

    auto record = fullPreset();
    // A preset whose file does not exist fails in the same way and also leaves the record as it
    // was.
    EXPECT_FALSE (manager->loadPreset ("Dev", "Missing", record));
    expectSamePreset (record, fullPreset());
}

//==============================================================================
TEST_F (PresetFolders, ListsShowFoldersAndXmlFilesAsTheyAreOnDisk)
{
    auto manager = makeManager();
    EXPECT_TRUE (manager->getCategories().isEmpty());
    EXPECT_TRUE (manager->getPresetNames ("Nobody").isEmpty());

    // Folders with a leading dot or an inner dot count as categories like any other.
    for (auto* folder : { "beta", "Zeta", "alpha", ".hidden", "A.B" })
        ASSERT_TRUE (presetsDir().getChildFile (folder).createDirectory().wasOk());

    writeFile (presetsDir().getChildFile ("stray.xml"), presetText ("stray"));
    // This writes favorites.xml at the top level, which, like stray.xml, is a file and is not
    // listed as a category.
    manager->setFavorite ("beta", "b", true);

    const auto dev = presetsDir().getChildFile ("beta");
    // Only names ending in lowercase ".xml" are listed, so "UPPER.XML" and "notes.txt" are left
    // out. Leading spaces and inner dots stay in the listed name.
    for (auto* file : { "b.xml", "a.b.xml", "notes.txt", "UPPER.XML", " Init.xml" })
        writeFile (dev.getChildFile (file), presetText (file));
    // A deeper folder is not searched, and a folder named like an XML file is not a preset.
    writeFile (dev.getChildFile ("deeper/inner.xml"), presetText ("inner"));
    ASSERT_TRUE (dev.getChildFile ("folder.xml").createDirectory().wasOk());

    // Sorting is by plain character order: '.' before capitals, capitals before lowercase.
    EXPECT_EQ (manager->getCategories(), juce::StringArray (".hidden", "A.B", "Zeta", "alpha", "beta"));
    // " Init" comes first because a space sorts before any letter.
    EXPECT_EQ (manager->getPresetNames ("beta"), juce::StringArray (" Init", "a.b", "b"));
}

//==============================================================================
// Listed names reach exactly their own entry, never another one that sanitising would pick.
TEST_F (PresetFolders, ListedNamesAreResolvedAsTheExactEntry)
{
    // Cleaning "A.B" or "Lead.Pad" would give the names of the other entries, so each lookup below
    // proves that a listed name reaches its own file.
    writeFile (presetsDir().getChildFile ("A.B/Lead.Pad.xml"), presetText ("factory"));
    writeFile (presetsDir().getChildFile ("A_B/Lead_Pad.xml"), presetText ("user"));
    writeFile (presetsDir().getChildFile ("A_B/ Init.xml"), presetText ("spaced"));
    writeFile (presetsDir().getChildFile ("A_B/Init.xml"), presetText ("plain"));

    auto manager = makeManager();
    EXPECT_EQ (manager->getPresetNames ("A.B"), juce::StringArray ("Lead.Pad"));

    PresetManager::Preset p;
    ASSERT_TRUE (manager->loadPreset ("A.B", "Lead.Pad", p));
    EXPECT_EQ (p.name, "factory");
    // " Init" and "Init" are separate files; the leading space selects the spaced one.
    ASSERT_TRUE (manager->loadPreset ("A_B", " Init", p));
    EXPECT_EQ (p.name, "spaced");

    EXPECT_TRUE (manager->deletePreset ("A_B", " Init"));
    EXPECT_TRUE (presetsDir().getChildFile ("A_B/Init.xml").existsAsFile());
    EXPECT_FALSE (presetsDir().getChildFile ("A_B/ Init.xml").exists());

    EXPECT_TRUE (manager->deleteCategory ("A.B"));
    // The second delete fails because the folder is already gone.
    EXPECT_FALSE (manager->deleteCategory ("A.B"));
    EXPECT_FALSE (presetsDir().getChildFile ("A.B").exists());
    EXPECT_TRUE (presetsDir().getChildFile ("A_B/Lead_Pad.xml").existsAsFile());

    // A top-level file is not a category, so deleting it by that name is refused.
    EXPECT_FALSE (manager->deleteCategory ("favorites.xml"));
    EXPECT_TRUE (manager->deleteCategory ("A_B"));
    EXPECT_TRUE (manager->getCategories().isEmpty());
}

TEST_F (PresetFolders, DeletingALinkedFolderKeepsWhatItPointsAt)
{
    const auto outside = root.getChildFile ("elsewhere");
    writeFile (outside.getChildFile ("precious.xml"), presetText ("precious"));
    auto manager = makeManager();
    // The link is made after the manager exists, so listing reads the disk at call time.
    vellmox::test::makeLink (outside.getFullPathName(), presetsDir().getChildFile ("Linked"));

    EXPECT_EQ (manager->getPresetNames ("Linked"), juce::StringArray ("precious"));
    const bool deleted = manager->deleteCategory ("Linked");
    // Whatever the platform manages, the folder the link points at keeps its file.
    EXPECT_TRUE (outside.getChildFile ("precious.xml").existsAsFile());

    if (! vellmox::test::pipesAndLinksCanBeReplaced())
        GTEST_SKIP() << "no call of this platform removes a link made on Wine's Unix side";

    EXPECT_TRUE (deleted);
    EXPECT_FALSE (presetsDir().getChildFile ("Linked").exists());
}

//==============================================================================
// Hostile developer and preset names in every operation: nothing outside the preset folder is
// read, written or removed, and no other preset is destroyed.
TEST_F (PresetFolders, HostileNamesNeverReachOutsideThePresetFolder)
{
    // Names that climb out, are absolute, use a home tilde, use Windows separators, hold a NUL
    // (built with an explicit length of 3), are too long, are empty or blank, plus a plain "x" to
    // pair with them.
    const juce::String names[] = {
        "..", ".", "../x", "../../x", "/etc", "/etc/passwd", "a/b", "~", "~/x", "~root", "C:\\x", "..\\x",
        juce::String (juce::CharPointer_UTF8 ("a\0b"), 3), juce::String::repeatedString ("n", 300), "", " ", "x",
    };

    auto manager = makeManager();
    // Names starting with "~" would land under home, which the test main points at a temporary
    // folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Decoys where an escaping name would land, and presets that must survive.
    for (auto* decoy : { "x.xml", "x", "etc/passwd.xml", "b.xml" })
    {
        // Decoys sit in the parent of the preset folder and in the base folder, where a name
        // climbing one or two levels would read or delete.
        writeFile (presetsDir().getParentDirectory().getChildFile (decoy), presetText ("outside"));
        writeFile (baseDir().getChildFile (decoy), presetText ("outside"));
    }
    writeFile (home.getChildFile ("x.xml"), presetText ("home"));
    // A top-level x.xml is where an empty developer with the name "x" would resolve if empties
    // were not refused.
    writeFile (presetsDir().getChildFile ("x.xml"), presetText ("top"));
    writeFile (presetsDir().getChildFile ("Keep/Keep.xml"), presetText ("keep"));

    // Snapshots everything under home except the preset folder, whose own changes are compared
    // separately.
    const auto outsideBefore = [&]
    {
        auto all = snapshotTree (home);
        for (auto it = all.begin(); it != all.end();)
            it = juce::File (it->first).isAChildOf (presetsDir()) ? all.erase (it) : std::next (it);
        return all;
    };

    const auto before = outsideBefore();
    const auto topText = presetsDir().getChildFile ("x.xml").loadFileAsString();
    const auto insideBefore = snapshotTree (presetsDir());

    // Every developer is paired with every name through load, list, delete and favourite. Each
    // developer's folder deletion comes after all its names have been tried.
    for (const auto& developer : names)
    {
        for (const auto& name : names)
        {
            SCOPED_TRACE ("developer \"" + developer + "\", preset \"" + name + "\"");

            PresetManager::Preset record;
            manager->loadPreset (developer, name, record);
            manager->getPresetNames (developer);
            manager->deletePreset (developer, name);
            manager->setFavorite (developer, name, true);
            manager->getFavoritePresets();

            // No hostile pair may load anything, so the record's name stays empty.
            EXPECT_EQ (record.name, "");
        }

        manager->deleteCategory (developer);
    }

    // Loading and deleting touched nothing; the favourites file (with its lock file) is the one write.
    auto insideAfter = snapshotTree (presetsDir());
    // The favourites file and its lock file are the only changes allowed inside the folder during
    // this pass.
    insideAfter.erase (presetsDir().getChildFile ("favorites.xml").getFullPathName());
    insideAfter.erase (presetsDir().getChildFile (".favorites.lock").getFullPathName());
    EXPECT_EQ (insideAfter, insideBefore);
    EXPECT_EQ (outsideBefore(), before);

    // Saving sanitises: every file lands two levels below the preset folder.
    for (const auto& developer : names)
    {
        for (const auto& name : names)
        {
            PresetManager::Preset p = fullPreset();
            p.category = developer;
            p.name = name;

            const bool saved = manager->savePreset (p);
            const auto file = manager->getPresetFile (developer, name);
            // Even an empty, "." or ".." developer maps to a folder directly inside the preset
            // folder.
            EXPECT_EQ (file.getParentDirectory().getParentDirectory(), presetsDir()) << file.getFullPathName();
            // The save must succeed exactly when both names are non-empty and both cleaned path
            // pieces fit 255 characters, so the 300-character name always fails.
            const bool fits = file.getFileName().length() <= 255 && file.getParentDirectory().getFileName().length() <= 255;
            EXPECT_EQ (saved, developer.isNotEmpty() && name.isNotEmpty() && fits) << file.getFullPathName();
        }
    }

    EXPECT_EQ (outsideBefore(), before);
    PresetManager::Preset keep;
    ASSERT_TRUE (manager->loadPreset ("Keep", "Keep", keep));
    EXPECT_EQ (keep.name, "keep");
    // The top-level x.xml must still hold its original text after all the saves.
    EXPECT_EQ (presetsDir().getChildFile ("x.xml").loadFileAsString(), topText);
}

//==============================================================================
TEST_F (PresetFolders, FavouritesAreKeptInOrderAndWrittenOnEveryChange)
{
    {
        // The inner scope ends this manager before favorites.xml is parsed below.
        auto manager = makeManager();
        writeFile (presetsDir().getChildFile ("Dev/One.xml"), presetText ("One"));
        writeFile (presetsDir().getChildFile ("Dev/Two.xml"), presetText ("Two"));
        writeFile (presetsDir().getChildFile ("Other/Three.xml"), presetText ("Three"));

        manager->setFavorite ("Other", "Three", true);
        manager->setFavorite ("Dev", "One", true);
        // A favourite whose preset file does not exist is still accepted and stored.
        manager->setFavorite ("Dev", "Gone", true);
        manager->setFavorite ("Dev", "Two", true);

        EXPECT_TRUE (manager->isFavorite ("Dev", "One"));
        // Matching is case-sensitive, so "dev" is not "Dev".
        EXPECT_FALSE (manager->isFavorite ("dev", "One"));

        // Adding one that is there already changes nothing but still rewrites the file.
        const auto file = presetsDir().getChildFile ("favorites.xml");
        const auto text = file.loadFileAsString();
        const auto stamp = vellmox::readFileStamp (file);
        manager->setFavorite ("Dev", "One", true);
        // A changed stamp with the same text shows that the file was written again though the list
        // did not change.
        EXPECT_NE (vellmox::readFileStamp (file), stamp);
        EXPECT_EQ (file.loadFileAsString(), text);

        manager->setFavorite ("Dev", "Two", false);
        // Deleting the preset file leaves its favourite entry in place, which the count of three
        // below shows.
        ASSERT_TRUE (manager->deletePreset ("Dev", "One"));

        // Only favourites whose file still exists are offered, so "Gone" and "One" are left out.
        EXPECT_EQ (manager->getFavoritePresets(), (PresetManager::FavoriteList { { "Other", "Three" } }));
    }

    const auto xml = juce::parseXML (presetsDir().getChildFile ("favorites.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VellmoxFavorites");
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    // The three entries are Three, One and Gone, in the order they were added; removing Two took
    // it out.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("cat"), "Dev");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("name"), "One");

    // A new manager reads them back; the deleted preset stays a favourite but is not offered.
    auto manager = makeManager();
    EXPECT_TRUE (manager->isFavorite ("Dev", "One"));
    EXPECT_TRUE (manager->isFavorite ("Dev", "Gone"));
    EXPECT_EQ (manager->getFavoritePresets(), (PresetManager::FavoriteList { { "Other", "Three" } }));
}

TEST_F (PresetFolders, FavouritesFromDiskAreCheckedBeforeTheyBecomePaths)
{
    writeFile (presetsDir().getChildFile ("Dev/One.xml"), presetText ("One"));
    writeFile (presetsDir().getParentDirectory().getChildFile ("x.xml"), presetText ("outside"));
    writeFile (presetsDir().getChildFile ("x.xml"), presetText ("top"));
    writeFile (presetsDir().getChildFile ("favorites.xml"),
               "<?xml version=\"1.0\"?>\n<VellmoxFavorites version=\"1\">"
               "<F cat=\"..\" name=\"x\"/><F cat=\".\" name=\"x\"/><F cat=\"Dev/..\" name=\"x\"/>"
               "<F cat=\"Dev\" name=\"../x\"/><F cat=\"/\" name=\"x\"/><F cat=\"Dev\" name=\"\"/><F name=\"One\"/>"
               "<F cat=\"Dev\" name=\"One\"/><f cat=\"Dev\" name=\"One\"/><Other cat=\"Dev\" name=\"One\"/>"
               "</VellmoxFavorites>");

    auto manager = makeManager();
    // A stored pair is kept as written even when it names a place outside the folder, so it still
    // counts as a favourite.
    EXPECT_TRUE (manager->isFavorite ("..", "x"));
    // The hostile entries are not offered, though x.xml files exist where they would resolve.
    // Entries with an empty name or no category are dropped as well. Repeated Dev/One entries are
    // not merged.
    EXPECT_EQ (manager->getFavoritePresets(), (PresetManager::FavoriteList { { "Dev", "One" }, { "Dev", "One" } }));

    // Refused kinds of favourites.xml give an empty list, and the next change replaces them.
    for (auto* text : { "<VellmoxPresets><F cat=\"Dev\" name=\"One\"/></VellmoxPresets>",
                        "<!DOCTYPE x [<!ENTITY a \"&a;\">]><VellmoxFavorites><F cat=\"Dev\" name=\"&a;\"/></VellmoxFavorites>",
                        "<VellmoxFavorites><F cat=\"Dev\" name=\"One\">" })
    {
        // A wrong root, a DOCTYPE entity and an unclosed element each give an empty favourites
        // list.
        writeFile (presetsDir().getChildFile ("favorites.xml"), text);
        auto other = makeManager();
        EXPECT_TRUE (other->getFavoritePresets().empty()) << text;
    }
}

TEST_F (PresetFolders, ProductFoldersLieInTheUsersApplicationDataFolder)
{
    // The test main points HOME at a temporary folder.
    PresetManager manager;
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Tarnwhistle/Vellmox/FX/Presets");
    EXPECT_EQ (manager.getPresetsDirectory(), expected);
    EXPECT_TRUE (expected.isDirectory());
    // Building the manager creates the folder and its ".migrated_v1" marker file.
    EXPECT_TRUE (expected.getChildFile (".migrated_v1").existsAsFile());
    EXPECT_TRUE (expected.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
}

//==============================================================================
namespace
{
// Every entry of a folder, whatever its name.
int rawEntryCountOf (const juce::File& folder)
{
    std::error_code error;
    int count = 0;

    // std::filesystem counts entries of any name, including dot-named ones. u8path reads the UTF-8
    // path, and the loop stops at the first error, which is then reported.
    for (std::filesystem::directory_iterator it (std::filesystem::u8path (folder.getFullPathName().toRawUTF8()), error), end;
         ! error && it != end; it.increment (error))
        ++count;

    EXPECT_FALSE (error) << folder.getFullPathName();
    return count;
}
} // namespace

// Every name whose file fits the file system (255 bytes with ".xml") saves, and no temporary
// file is left beside it.
TEST_F (PresetFolders, LongNamesSaveAsFarAsTheirFileFits)
{
    auto manager = makeManager();
    PresetManager::Preset p = fullPreset();
    p.category = "Dev";

    struct Case { juce::String name; bool saves; };
    // The limit is in bytes: 122 two-byte letters give 244 bytes, 248 with ".xml". 251 'n's plus
    // ".xml" give exactly 255 bytes, so 252 'm's reach 256 and fail.
    const Case cases[] = {
        { juce::String::repeatedString (utf8 ("\xd0\x96"), 122), true },  // 244 bytes of Cyrillic
        { juce::String::repeatedString ("n", 251), true },                 // 255 bytes with ".xml"
        { juce::String::repeatedString ("m", 252), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.getNumBytesAsUTF8());
        p.name = c.name;
        EXPECT_EQ (manager->savePreset (p), c.saves);

        if (c.saves)
        {
            PresetManager::Preset back;
            // These names pass through cleaning unchanged, so the raw name finds the saved file.
            ASSERT_TRUE (manager->loadPreset ("Dev", c.name, back));
            expectSamePreset (back, p);
        }
    }

    // The two entries are the two saved files; the failed save left nothing, and any hidden
    // temporary file would raise the count.
    EXPECT_EQ (rawEntryCountOf (presetsDir().getChildFile ("Dev")), 2) << "no temporary files left";
}


// Deleting a preset that is a link, or a developer folder that holds one, removes the link and
// never the file it points at, outside the preset folder.
TEST_F (PresetFolders, DeletingLinkedPresetsKeepsWhatTheyPointAt)
{
    const auto outside = root.getChildFile ("elsewhere");
    writeFile (outside.getChildFile ("precious.xml"), presetText ("precious"));
    writeFile (outside.getChildFile ("treasured.xml"), presetText ("treasured"));
    writeFile (presetsDir().getChildFile ("Dev/Own.xml"), presetText ("own"));
    writeFile (presetsDir().getChildFile ("Other/Own.xml"), presetText ("own"));
    // Each link sits inside the preset folder but points at a file outside it.
    vellmox::test::makeLink (outside.getChildFile ("precious.xml").getFullPathName(), presetsDir().getChildFile ("Dev/Linked.xml"));
    vellmox::test::makeLink (outside.getChildFile ("treasured.xml").getFullPathName(), presetsDir().getChildFile ("Other/Linked.xml"));

    auto manager = makeManager();
    PresetManager::Preset p;
    // Loading follows the link to the outside file.
    ASSERT_TRUE (manager->loadPreset ("Dev", "Linked", p));
    EXPECT_EQ (p.name, "precious");

    // Both results are taken before the platform check, so the survival checks below run on every
    // platform.
    const bool presetDeleted = manager->deletePreset ("Dev", "Linked");
    const bool folderDeleted = manager->deleteCategory ("Other");
    EXPECT_TRUE (outside.getChildFile ("precious.xml").loadFileAsString().contains ("name=\"precious\""));
    EXPECT_TRUE (outside.getChildFile ("treasured.xml").loadFileAsString().contains ("name=\"treasured\""));
    EXPECT_TRUE (presetsDir().getChildFile ("Dev/Own.xml").existsAsFile());

    if (! vellmox::test::pipesAndLinksCanBeReplaced())
        GTEST_SKIP() << "no call of this platform removes a link made on Wine's Unix side";

    EXPECT_TRUE (presetDeleted);
    EXPECT_TRUE (folderDeleted);
    // Once the link is removed, Dev lists only its own file, and the Other folder is gone.
    EXPECT_EQ (manager->getPresetNames ("Dev"), juce::StringArray ("Own"));
    EXPECT_EQ (manager->getCategories(), juce::StringArray ("Dev"));
}
