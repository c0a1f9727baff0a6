#pragma once

#include "base/FileStamp.h"
#include "presets/ParameterGroupEntry.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The user's presets on disk: one XML file per preset in one folder per developer, the
// favourites in favorites.xml, the factory presets shipped beside the module and the one-time
// move of the older preset folder. Message thread only; nothing here throws.
//
// Several instances, in one process or in several, share favorites.xml: every read of the
// favourites takes the file as it is now, and every change is made to the current file under a
// lock between processes, so that no instance loses another's.
//
// Names that come back from the lists (folder names, file names without ".xml") are looked up
// as the exact entry they name. A preset is saved into the listed developer folder that its
// developer names exactly; any other developer text, and every preset name, is cleaned by
// sanitizeName. No name can address anything outside the preset folder.
class PresetManager
{
public:
    struct Preset
    {
        juce::String name;
        juce::String category;
        juce::String pluginPath;
        float intensity = 0.3f;
        std::vector<int> lockedParams;
        juce::String synthStateBase64;
        int windowWidth = 0;
        int windowHeight = 0;
        juce::uint32 customColor = 0;
        std::vector<ParameterGroupEntry> parameterGroups;
        // The plug-in class within a module of several (PluginDescription::name and uniqueId);
        // empty in files written before it was recorded.
        juce::String pluginClass;
        int pluginClassUid = 0;
        // The listed entry loadPreset read this from (developer folder, file name without
        // ".xml"); empty for a preset that was not read from a file.
        juce::String listedCategory;
        juce::String listedName;
    };

    using FavoriteList = std::vector<std::pair<juce::String, juce::String>>;

    // The product's folders: the user's application-data directory and the module's folder.
    PresetManager();

    // The same steps on folders of the caller's choice: presets live under
    // applicationDataDirectory/Tarnwhistle/Vellmox, factory presets in moduleDirectory/Presets.
    PresetManager (const juce::File& applicationDataDirectory, const juce::File& moduleDirectory);

    bool savePreset (const Preset& preset);
    // Writes the preset over a listed entry (a developer folder and a file name without ".xml"
    // as the lists give them), whatever file its own name and category would name.
    bool savePresetOver (const juce::String& listedCategory, const juce::String& listedName, const Preset& preset);
    bool loadPreset (const juce::String& category, const juce::String& name, Preset& result) const;
    bool deletePreset (const juce::String& category, const juce::String& name);
    bool deleteCategory (const juce::String& category);

    juce::StringArray getCategories() const;
    juce::StringArray getPresetNames (const juce::String& category) const;

    bool isFavorite (const juce::String& category, const juce::String& name) const;
    void setFavorite (const juce::String& category, const juce::String& name, bool shouldBeFavorite);
    FavoriteList getFavoritePresets() const;

    // Where savePreset writes the preset of this developer and name: in the listed folder the
    // developer names exactly, else in the folder of its sanitised name; the file is named with
    // the sanitised name.
    juce::File getPresetFile (const juce::String& category, const juce::String& name) const;

    static juce::String sanitizeName (const juce::String& text);

    const juce::File& getPresetsDirectory() const noexcept { return presetsDir; }

private:
    // Reads favorites.xml again when it changed since this instance last read or wrote it.
    void refreshFavorites() const;
    void loadFavorites() const;
    void saveFavorites() const;
    void migrateOldPresets (const juce::File& oldPresetsDir);
    void installFactoryPresets();

    juce::File presetsDir;
    juce::File favoritesFile;
    juce::File favoritesLockFile;
    mutable juce::StringArray favourites;
    mutable vellmox::FileStamp favouritesStamp;
    mutable bool favouritesRead = false;
    juce::File factoryDir;

    // Callbacks of dialogs and question boxes reach the manager weakly: they may run after
    // the editor that owns it has closed.
    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
};
