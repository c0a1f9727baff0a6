/*
 * Gives each preset test its own application-data and module folders under a fresh temporary root,
 * helpers that name the folders a PresetManager is expected to use below them, writers for preset
 * files, and a snapshot of a whole tree for comparing a folder before and after an operation.
 * SetUp must run before makeManager or any folder helper, because every path is derived from
 * appData and moduleDir.
 */
#pragma once

#include "presets/PresetManager.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>

namespace juce
{
// Declared in namespace juce so googletest finds it by argument-dependent lookup and prints a
// failed name comparison as a quoted list, e.g. { "A", "B" } for an array of A and B.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace vellmox::test
{
// A private application-data folder and module folder for each test.
class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both subfolders hang under one root, so they stay separate from every other test's
        // folders.
        root = makeTempFolder ("presets");
        appData = root.getChildFile ("appdata");
        moduleDir = root.getChildFile ("module");
        appData.createDirectory();
        moduleDir.createDirectory();
    }

    std::unique_ptr<PresetManager> makeManager() const
    {
        // Each call builds an independent manager on the same two folders, so a test can hold
        // several managers on one disk state at once.
        return std::make_unique<PresetManager> (appData, moduleDir);
    }

    juce::File baseDir() const        { return appData.getChildFile ("Tarnwhistle/Vellmox"); }
    juce::File presetsDir() const     { return baseDir().getChildFile ("FX/Presets"); }
    juce::File oldPresetsDir() const  { return baseDir().getChildFile ("Presets"); }
    juce::File factoryDir() const     { return moduleDir.getChildFile ("Presets"); }

    static void writeFile (const juce::File& file, const juce::String& text)
    {
        // An ASSERT here returns only from this helper, not from the calling test, which carries
        // on after a failed write.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // A minimal valid preset file naming its own preset.
    static juce::String presetText (const juce::String& name, const juce::String& extra = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VellmoxPreset version=\"1\" name=\""
               + name + "\" category=\"Dev\" intensity=\"0.5\" pluginPath=\"/p/X.vst3\"" + extra
               + "><LockedParams/></VellmoxPreset>\n";
    }

    juce::File root, appData, moduleDir;
};

// Every file and folder below a folder with its content, to prove that an operation changed
// nothing it should not have.
inline std::map<juce::String, juce::String> snapshotTree (const juce::File& folder)
{
    std::map<juce::String, juce::String> result;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        // Folders map to a fixed marker and files to their text, so two snapshots compare equal
        // only if paths, kinds and contents all match.
        result[file.getFullPathName()] = file.isDirectory() ? juce::String ("<dir>") : file.loadFileAsString();
    }

    return result;
}
} // namespace vellmox::test
