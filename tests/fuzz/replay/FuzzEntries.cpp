/*
 * Entry points that each feed one buffer of fuzz bytes into one reader of outside input, listed by
 * name in targets(). Readers that take files get the bytes written first into a scratch folder
 * under the home folder. That folder is resolved at each call, so calling useTemporaryHome first
 * keeps it out of the real home. The preset manager is built once and shared by the preset and
 * favourites entries, and every entry returns 0 whatever it read.
 */
#include "tests/fuzz/replay/FuzzEntries.h"

#include "editor/params/ParameterNameTables.h"
#include "base/SafeXml.h"
#include "engine/VellmoxProcessor.h"
#include "library/PluginScanDatabase.h"
#include "presets/PresetManager.h"

#include <cstdlib>
#include <string>

namespace vellmox::fuzz
{
namespace
{
juce::File scratchFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fuzz-scratch");
}

void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
}

PresetManager& presetManager()
{
    // Built on first use and reused by every later presetFile and favourites call.
    static PresetManager manager (scratchFolder().getChildFile ("appdata"), scratchFolder().getChildFile ("module"));
    return manager;
}
} // namespace

void useTemporaryHome()
{
    // mkdtemp rewrites the trailing XXXXXX in place, hence a writable string; HOME changes only
    // when the folder was made.
    static std::string home = "/tmp/vellmox-fuzz-home-XXXXXX";

    if (::mkdtemp (home.data()) != nullptr)
        ::setenv ("HOME", home.c_str(), 1);
}

int hostState (const uint8_t* data, size_t size)
{
    VellmoxProcessor processor;

    // readState takes an int size, so it is capped at 1 GiB: a 3 GiB buffer is read as its first 1
    // GiB.
    if (auto state = processor.readState (data, (int) juce::jmin (size, (size_t) 1 << 30)))
        juce::ignoreUnused (state->description.createIdentifierString(), state->lockedIndices.size());

    return 0;
}

int presetFile (const uint8_t* data, size_t size)
{
    auto& manager = presetManager();
    // The input lands exactly where loadPreset ("Fuzz", "Input") looks.
    writeInput (manager.getPresetFile ("Fuzz", "Input"), data, size);

    PresetManager::Preset preset;

    if (manager.loadPreset ("Fuzz", "Input", preset))
        juce::ignoreUnused (preset.name.length(), preset.parameterGroups.size());

    return 0;
}

int favourites (const uint8_t* data, size_t size)
{
    const auto appData = scratchFolder().getChildFile ("appdata");
    // The file goes into the shared manager's presets folder, which the new manager, built on the
    // same folders, reads.
    writeInput (presetManager().getPresetsDirectory().getChildFile ("favorites.xml"), data, size);

    // Building a manager reads favorites.xml.
    PresetManager manager (appData, scratchFolder().getChildFile ("module"));
    juce::ignoreUnused (manager.getFavoritePresets().size());
    return 0;
}

int knownList (const uint8_t* data, size_t size)
{
    juce::AudioPluginFormatManager formats;
    PluginScanDatabase db (formats);
    writeInput (db.knownPluginsFile, data, size);
    db.loadKnownPlugins();

    for (auto& type : db.knownList.getTypes())
        juce::ignoreUnused (type.createIdentifierString());

    return 0;
}

int scannerOutput (const uint8_t* data, size_t size)
{
    // The scanner's standard output, read as the process runner reads it, then parsed the way
    // the runner turns it into descriptions.
    juce::MemoryOutputStream output;
    output.write (data, size);

    // Only a PLUGINS root is walked, and each child is loaded on its own, so one bad child does
    // not stop the rest.
    if (const auto root = vellmox::parseXmlSafely (output.toUTF8(), vellmox::scannerOutputXmlLimits))
        if (root->getTagName() == "PLUGINS")
            for (auto* child : root->getChildIterator())
            {
                juce::PluginDescription description;

                if (description.loadFromXml (*child))
                    juce::ignoreUnused (description.createIdentifierString());
            }

    return 0;
}

int nameTable (const uint8_t* data, size_t size)
{
    ParameterGroupCsvMap map;
    // The explicit size means the bytes need no terminator.
    loadParameterGroupCsv (reinterpret_cast<const char*> (data), size, map);
    return 0;
}

const std::vector<Target>& targets()
{
    // Built on first call; the fuzz program picks its entry by an exact name match.
    static const std::vector<Target> list {
        { "host_state", hostState },
        { "preset_file", presetFile },
        { "favourites", favourites },
        { "known_list", knownList },
        { "scanner_output", scannerOutput },
        { "name_table", nameTable },
    };

    return list;
}
} // namespace vellmox::fuzz
