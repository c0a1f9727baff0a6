#include "presets/PresetManager.h"

#include "base/DirectoryListing.h"
#include "base/EntryNames.h"
#include "base/FileAccess.h"
#include "base/FileLock.h"
#include "base/FileMove.h"
#include "base/SafeXml.h"
#include "base/XmlChildren.h"
#include "presets/LetterDigitTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

namespace
{
constexpr auto presetRootTag = "VellmoxPreset";
constexpr auto favoritesRootTag = "VellmoxFavorites";
constexpr auto migratedMarker = ".migrated_v1";
constexpr auto factoryMarker = ".factory_installed_v6";
constexpr float defaultIntensity = 0.3f;

//==============================================================================
// Letters of any script and decimal digits, from a compiled-in table: the host's locale
// (a host in the "C" locale knows no letter outside ASCII) must not change a file name.
bool isLetterOrDigit (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

    const auto code = (std::uint32_t) c;
    const auto* begin = std::begin (vellmox::letterdigit::ranges);
    const auto* end = std::end (vellmox::letterdigit::ranges);
    const auto* range = std::upper_bound (begin, end, code,
                                          [] (std::uint32_t value, const vellmox::letterdigit::Range& r) { return value < r.first; });

    return range != begin && code <= std::prev (range)->last;
}

bool isKeptPunctuation (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '%' || c == '(' || c == ')' || c == '-' || c == '_';
}

//==============================================================================
// A name from a list (or from favorites.xml) names exactly one entry of a folder. Anything
// that could name the folder itself, its parent or a deeper path names nothing, nor does what
// the platform would take for a device or a stream. ("\\" is an ordinary character in file
// names on Linux, as listed folders and files may carry it.)
bool isPlainEntryName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || ! vellmox::isOrdinaryEntryName (name))
        return false;

    for (auto c : name)
        if (c == juce::File::getSeparatorChar() || c == 0)
            return false;

    return true;
}

// The entry of that name directly inside the folder. Unlike File::getChildFile this never
// treats the name as a path of its own (a leading "~" would mean the home folder there).
juce::File entryOf (const juce::File& folder, const juce::String& name)
{
    jassert (isPlainEntryName (name));
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

bool findEntry (const juce::File& folder, const juce::String& name, juce::File& result)
{
    if (! isPlainEntryName (name))
        return false;

    auto entry = entryOf (folder, name);

    if (entry.getParentDirectory() != folder)
        return false;

    result = entry;
    return true;
}

bool findPresetEntry (const juce::File& presetsDir, const juce::String& category, const juce::String& name, juce::File& result)
{
    juce::File folder;
    return findEntry (presetsDir, category, folder) && isPlainEntryName (name) && findEntry (folder, name + ".xml", result);
}

bool tagIs (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (tagIs (*child, tag))
            return child;

    return nullptr;
}

//==============================================================================
// The leading decimal integer of a text, read as the framework reads integer attributes
// (white space, an optional minus, the digits; no digits give 0) but without overflow:
// magnitudes from 2^40 up stay at 2^40, out of reach of every range checked below.
juce::int64 readLeadingInteger (const juce::String& text)
{
    constexpr juce::uint64 limit = (juce::uint64) 1 << 40;
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::uint64 magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        if (magnitude < limit)
            magnitude = magnitude * 10 + (juce::uint64) (c - '0');

    magnitude = std::min (magnitude, limit);
    return negative ? -(juce::int64) magnitude : (juce::int64) magnitude;
}

// A 32-bit integer attribute; a missing one, or one outside the 32-bit range, gives the default.
int readIntAttribute (const juce::XmlElement& element, const char* name, int defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    const auto value = readLeadingInteger (element.getStringAttribute (name));

    if (value < std::numeric_limits<juce::int32>::min() || value > std::numeric_limits<juce::int32>::max())
        return defaultValue;

    return (int) value;
}

// An ARGB colour written as a signed 32-bit number (unsigned spellings are taken too).
juce::uint32 readColourAttribute (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return 0;

    const auto value = readLeadingInteger (element.getStringAttribute (name));

    if (value < std::numeric_limits<juce::int32>::min() || value > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return 0;

    return (juce::uint32) (juce::int64) value;
}

float readIntensity (const juce::XmlElement& element)
{
    const auto value = (float) vellmox::getFiniteDoubleAttribute (element, "intensity", (double) defaultIntensity);
    return std::isfinite (value) ? value : defaultIntensity;
}

bool isDecodableBase64 (const juce::String& text)
{
    // What Base64::convertFromBase64 accepts, checked without decoding: whole groups of four
    // characters of the table, "=" only in a group's last two places.
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    if (size % 4 != 0)
        return false;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];

        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
               || (c == '=' && i % 4 >= 2)))
            return false;
    }

    return true;
}

//==============================================================================
bool writeXmlReplacing (const juce::XmlElement& root, const juce::File& target, const vellmox::XmlLimits& limits)
{
    return vellmox::writeXmlFileWithinLimits (target, root, limits);
}

bool copyReplacing (const juce::File& source, const juce::File& target)
{
    return vellmox::copyRegularFile (source, target, true);
}

juce::String favoriteKey (const juce::String& category, const juce::String& name)
{
    return category + "\t" + name;
}

bool splitFavoriteKey (const juce::String& key, juce::String& category, juce::String& name)
{
    const auto tab = key.indexOfChar ('\t');

    if (tab < 1)
        return false;

    category = key.substring (0, tab);
    name = key.substring (tab + 1);
    return true;
}

// The ".xml" files directly in a folder. File names are case-sensitive here, so "*.xml" is
// matched the same way (the framework's own wildcard search on Linux would ignore case).
juce::Array<juce::File> xmlFilesIn (const juce::File& folder)
{
    auto files = vellmox::listFiles (folder);
    files.removeIf ([] (const juce::File& f) { return ! f.getFileName().endsWith (".xml"); });
    return files;
}

juce::StringArray namesOf (const juce::Array<juce::File>& entries, bool withoutExtension)
{
    juce::StringArray names;
    names.ensureStorageAllocated (entries.size());

    for (auto& entry : entries)
        names.add (withoutExtension ? entry.getFileNameWithoutExtension() : entry.getFileName());

    names.sort (false);
    return names;
}
std::unique_ptr<juce::XmlElement> presetXml (const PresetManager::Preset& preset)
{
    auto root = std::make_unique<juce::XmlElement> (presetRootTag);
    root->setAttribute ("version", 1);
    root->setAttribute ("name", preset.name);
    root->setAttribute ("category", preset.category);
    root->setAttribute ("intensity", (double) preset.intensity);
    root->setAttribute ("pluginPath", preset.pluginPath);

    if (preset.synthStateBase64.isNotEmpty())
        root->setAttribute ("synthStateBase64", preset.synthStateBase64);

    if (preset.pluginClass.isNotEmpty())
    {
        root->setAttribute ("pluginClass", preset.pluginClass);
        root->setAttribute ("pluginClassUid", preset.pluginClassUid);
    }

    if (preset.windowWidth > 0)
        root->setAttribute ("windowWidth", preset.windowWidth);

    if (preset.windowHeight > 0)
        root->setAttribute ("windowHeight", preset.windowHeight);

    if (preset.customColor != 0)
        root->setAttribute ("customColor", (int) (juce::int32) preset.customColor);

    vellmox::XmlChildAppender children (*root);

    {
        vellmox::XmlChildAppender locks (*children.addNew ("LockedParams"));
        locks.reserve (preset.lockedParams.size());

        const juce::Identifier tag ("Param"), attribute ("index");

        for (auto index : preset.lockedParams)
            locks.addNew (tag)->setAttribute (attribute, index);
    }

    if (! preset.parameterGroups.empty())
    {
        vellmox::XmlChildAppender groups (*children.addNew ("ParameterGroups"));
        groups.reserve (preset.parameterGroups.size());

        const juce::Identifier tag ("PG"), g ("g"), s ("s"), p ("p");

        for (auto& entry : preset.parameterGroups)
        {
            auto* pg = groups.addNew (tag);
            pg->setAttribute (g, entry.group);
            pg->setAttribute (s, entry.subgroup);
            pg->setAttribute (p, entry.parameter);
        }
    }

    children.finish();
    return root;
}

// A preset is saved only when loadPreset can read it back. Its state text alone decides most
// oversized ones, before any of the document is built.
bool writePreset (const PresetManager::Preset& preset, const juce::File& target)
{
    const auto& limits = vellmox::presetXmlLimits;

    if ((size_t) preset.synthStateBase64.getNumBytesAsUTF8() >= limits.maxBytes
        || preset.lockedParams.size() > limits.maxChildrenPerElement
        || preset.parameterGroups.size() > limits.maxChildrenPerElement)
        return false;

    target.getParentDirectory().createDirectory();
    return writeXmlReplacing (*presetXml (preset), target, limits);
}
} // namespace

//==============================================================================
PresetManager::PresetManager()
    : PresetManager (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                     juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory())
{
}

PresetManager::PresetManager (const juce::File& applicationDataDirectory, const juce::File& moduleDirectory)
{
    const auto baseDir = applicationDataDirectory.getChildFile ("Tarnwhistle").getChildFile ("Vellmox");
    const auto oldPresetsDir = baseDir.getChildFile ("Presets");

    presetsDir = baseDir.getChildFile ("FX").getChildFile ("Presets");
    presetsDir.createDirectory();
    favoritesFile = presetsDir.getChildFile ("favorites.xml");
    favoritesLockFile = presetsDir.getChildFile (".favorites.lock");
    factoryDir = moduleDirectory.getChildFile ("Presets");

    migrateOldPresets (oldPresetsDir);
    refreshFavorites();
    installFactoryPresets();
}

//==============================================================================
juce::String PresetManager::sanitizeName (const juce::String& text)
{
    std::vector<juce::juce_wchar> cleaned;
    cleaned.reserve ((size_t) text.length() + 1);

    for (auto c : text)
        cleaned.push_back (isLetterOrDigit (c) || isKeptPunctuation (c) ? c : (juce::juce_wchar) '_');

    // Only spaces can be white space here: every other kept character is a letter, a digit or
    // one of "%()-_".
    auto first = cleaned.begin();
    auto last = cleaned.end();

    while (first != last && *first == ' ')
        ++first;

    while (last != first && *(last - 1) == ' ')
        --last;

    while (first != last && (*first == '.' || *first == '_' || *first == '-'))
        ++first;

    if (first == last)
        return "untitled";

    std::vector<juce::juce_wchar> result (first, last);
    result.push_back (0);
    // On Windows a device name ("CON", "nul") gains a "_"; elsewhere the name stays as it is.
    return vellmox::makeOrdinaryEntryName (juce::String (juce::CharPointer_UTF32 (result.data())));
}

juce::File PresetManager::getPresetFile (const juce::String& category, const juce::String& name) const
{
    // A developer that names a listed folder exactly is that folder, whatever cleaning its name
    // would give (factory and migrated folders keep names that no typed text cleans into).
    juce::File folder;

    if (! findEntry (presetsDir, category, folder) || ! folder.isDirectory())
        folder = entryOf (presetsDir, sanitizeName (category));

    return entryOf (folder, sanitizeName (name) + ".xml");
}

//==============================================================================
bool PresetManager::savePreset (const Preset& preset)
{
    if (preset.name.isEmpty() || preset.category.isEmpty())
        return false;

    return writePreset (preset, getPresetFile (preset.category, preset.name));
}

bool PresetManager::savePresetOver (const juce::String& listedCategory, const juce::String& listedName, const Preset& preset)
{
    juce::File file;

    if (preset.name.isEmpty() || preset.category.isEmpty()
        || ! findPresetEntry (presetsDir, listedCategory, listedName, file))
        return false;

    return writePreset (preset, file);
}

bool PresetManager::loadPreset (const juce::String& category, const juce::String& name, Preset& result) const
{
    juce::File file;

    if (! findPresetEntry (presetsDir, category, name, file) || ! file.existsAsFile())
        return false;

    const auto xml = vellmox::parseXmlFileSafely (file, vellmox::presetXmlLimits);

    if (xml == nullptr || xml->getTagName() != presetRootTag)
        return false;

    Preset preset;
    preset.name = xml->getStringAttribute ("name");
    preset.category = xml->getStringAttribute ("category");
    preset.intensity = readIntensity (*xml);
    preset.pluginPath = xml->getStringAttribute ("pluginPath");
    preset.synthStateBase64 = xml->getStringAttribute ("synthStateBase64");
    preset.pluginClass = xml->getStringAttribute ("pluginClass");
    preset.pluginClassUid = readIntAttribute (*xml, "pluginClassUid", 0);
    preset.windowWidth = readIntAttribute (*xml, "windowWidth", 0);
    preset.windowHeight = readIntAttribute (*xml, "windowHeight", 0);
    preset.customColor = readColourAttribute (*xml, "customColor");

    if (preset.synthStateBase64.isNotEmpty() && ! isDecodableBase64 (preset.synthStateBase64))
        preset.synthStateBase64.clear();

    if (auto* locks = firstChildNamed (*xml, "LockedParams"))
        for (auto* param : locks->getChildIterator())
            if (tagIs (*param, "Param"))
                preset.lockedParams.push_back (readIntAttribute (*param, "index", 0));

    if (auto* groups = firstChildNamed (*xml, "ParameterGroups"))
        for (auto* pg : groups->getChildIterator())
            if (tagIs (*pg, "PG"))
                preset.parameterGroups.push_back ({ pg->getStringAttribute ("g"),
                                                    pg->getStringAttribute ("s"),
                                                    pg->getStringAttribute ("p") });

    preset.listedCategory = category;
    preset.listedName = name;
    result = std::move (preset);
    return true;
}

bool PresetManager::deletePreset (const juce::String& category, const juce::String& name)
{
    juce::File file;

    if (! findPresetEntry (presetsDir, category, name, file) || file.isDirectory())
        return false;

    return vellmox::removeEntry (file);
}

bool PresetManager::deleteCategory (const juce::String& category)
{
    juce::File folder;

    if (! findEntry (presetsDir, category, folder) || ! folder.isDirectory())
        return false;

    // A linked folder loses only its link, never what it points at.
    return vellmox::removeEntry (folder);
}

juce::StringArray PresetManager::getCategories() const
{
    return namesOf (vellmox::listSubfolders (presetsDir), false);
}

juce::StringArray PresetManager::getPresetNames (const juce::String& category) const
{
    juce::File folder;

    if (! findEntry (presetsDir, category, folder) || ! folder.isDirectory())
        return {};

    return namesOf (xmlFilesIn (folder), true);
}

//==============================================================================
bool PresetManager::isFavorite (const juce::String& category, const juce::String& name) const
{
    refreshFavorites();
    return favourites.contains (favoriteKey (category, name));
}

void PresetManager::setFavorite (const juce::String& category, const juce::String& name, bool shouldBeFavorite)
{
    const auto key = favoriteKey (category, name);

    // The one change goes into the file as it is now; the lock keeps any other instance from
    // writing between this read and this write. Without the lock (its wait ran out) the change
    // is still written whole, as one atomic replacement.
    const vellmox::InterProcessFileLock lock (favoritesLockFile);
    favouritesStamp = vellmox::readFileStamp (favoritesFile);
    favouritesRead = true;
    loadFavorites();

    // favorites.xml holds no more than its reader takes.
    if (shouldBeFavorite && ! favourites.contains (key)
        && (size_t) favourites.size() >= vellmox::favoritesXmlLimits.maxChildrenPerElement)
        return;

    if (shouldBeFavorite)
        favourites.addIfNotAlreadyThere (key);
    else
        favourites.removeString (key);

    saveFavorites();
}

PresetManager::FavoriteList PresetManager::getFavoritePresets() const
{
    FavoriteList result;
    refreshFavorites();

    for (auto& key : favourites)
    {
        juce::String category, name;
        juce::File file;

        if (splitFavoriteKey (key, category, name)
            && findPresetEntry (presetsDir, category, name, file)
            && file.existsAsFile())
            result.emplace_back (category, name);
    }

    return result;
}

void PresetManager::refreshFavorites() const
{
    // The stamp is taken before the read: a replacement in between is read again next time,
    // never missed.
    const auto stamp = vellmox::readFileStamp (favoritesFile);

    if (favouritesRead && stamp == favouritesStamp)
        return;

    favouritesStamp = stamp;
    favouritesRead = true;
    loadFavorites();
}

void PresetManager::loadFavorites() const
{
    favourites.clear();

    const auto xml = vellmox::parseXmlFileSafely (favoritesFile, vellmox::favoritesXmlLimits);

    if (xml == nullptr || xml->getTagName() != favoritesRootTag)
        return;

    for (auto* entry : xml->getChildIterator())
    {
        if (! tagIs (*entry, "F"))
            continue;

        const auto category = entry->getStringAttribute ("cat");
        const auto name = entry->getStringAttribute ("name");

        if (category.isNotEmpty() && name.isNotEmpty())
            favourites.add (favoriteKey (category, name));
    }
}

void PresetManager::saveFavorites() const
{
    juce::XmlElement root (favoritesRootTag);
    root.setAttribute ("version", 1);

    {
        vellmox::XmlChildAppender children (root);
        children.reserve ((size_t) favourites.size());
        const juce::Identifier tag ("F"), cat ("cat"), nameAttribute ("name");

        for (auto& key : favourites)
        {
            juce::String category, name;

            if (! splitFavoriteKey (key, category, name))
                continue;

            auto* entry = children.addNew (tag);
            entry->setAttribute (cat, category);
            entry->setAttribute (nameAttribute, name);
        }
    }

    // What this instance wrote is what it holds: no need to read it back.
    if (writeXmlReplacing (root, favoritesFile, vellmox::favoritesXmlLimits))
        favouritesStamp = vellmox::readFileStamp (favoritesFile);
}

//==============================================================================
void PresetManager::migrateOldPresets (const juce::File& oldPresetsDir)
{
    const auto marker = presetsDir.getChildFile (migratedMarker);

    if (marker.existsAsFile())
        return;

    if (oldPresetsDir.isDirectory() && oldPresetsDir != presetsDir)
    {
        for (auto& listed : vellmox::listDirectory (oldPresetsDir))
        {
            const auto& entry = listed.file;
            const auto name = entry.getFileName();

            if (name == "INST" || name == "FX" || name == "Snapshots")
                continue;

            const auto target = entryOf (presetsDir, name);

            // Nothing already in the new folder is replaced: not a developer folder that holds
            // files, not favourites newer than the old ones.
            if (listed.isDirectory)
                vellmox::moveEntry (entry, target);
            else if (name.endsWithIgnoreCase (".xml"))
                vellmox::copyRegularFile (entry, target, false);
        }
    }

    marker.create();
}

void PresetManager::installFactoryPresets()
{
    const auto marker = presetsDir.getChildFile (factoryMarker);

    if (marker.existsAsFile() || ! factoryDir.isDirectory())
        return;

    for (auto& developer : vellmox::listSubfolders (factoryDir))
    {
        const auto target = entryOf (presetsDir, developer.getFileName());

        if (! target.createDirectory())
            continue;

        for (auto& preset : xmlFilesIn (developer))
            copyReplacing (preset, entryOf (target, preset.getFileName()));
    }

    for (int version = 1; version <= 5; ++version)
        presetsDir.getChildFile (".factory_installed_v" + juce::String (version)).deleteFile();

    marker.create();
}
