/*
 * Keeps the plug-in library's files in the user's application-data "Vellmox" folder: the
 * known-plugins XML, the disabled and hand-touched key sets, the crash list and a drive-access
 * marker. Each file is reread only when its stamp differs from the one stored at the last read or
 * write. Writes are atomic, and the key sets and known list are written under an inter-process
 * lock. Switches made here wait in unsavedChanges and are replayed over every reread, so both
 * another instance's switches and this one's survive a save.
 */
#include "library/PluginScanDatabase.h"

#include "base/FileAccess.h"
#include "base/FileLock.h"
#include "base/SafeXml.h"

#include <string>

namespace
{
// The key sets hold one line per plug-in: this is far beyond any library.
constexpr size_t maxListFileBytes = (size_t) 64 * 1024 * 1024;

// Splits at CR LF, LF or CR.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;

    for (;;)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();

        if (c == 0 || c == '\r' || c == '\n')
        {
            lines.add (juce::String (lineStart, here));

            if (c == 0)
                break;

            if (c == '\r' && *p == '\n')
                ++p;

            lineStart = p;
        }
    }

    return lines;
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.containsIgnoreCase (word))
            return true;

    return false;
}

juce::int64 modificationTimeOf (const juce::String& path)
{
    // A relative path is not opened and gives 0.
    if (! juce::File::isAbsolutePath (path))
        return 0;

    return juce::File (path).getLastModificationTime().toMilliseconds();
}
} // namespace

juce::File userLibraryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox");
}

// Each line's text up to its last tab is a path, and a line without a tab is a path as a whole:
// "/p/x.vst3\t123" gives "/p/x.vst3". When the file is unreadable, paths stay empty.
CrashListStatus readCrashList (const juce::File& file, juce::StringArray& paths)
{
    paths.clear();
    const auto read = vellmox::readRegularFile (file, maxCrashListBytes);

    if (read.status == vellmox::FileReadStatus::missing)
        return CrashListStatus::missing;

    const std::string bytes (static_cast<const char*> (read.data.getData()), read.data.getSize());

    // Text that would not read back whole (a zero byte would end it early) names nothing safely.
    if (read.status != vellmox::FileReadStatus::ok || bytes.find ('\0') != std::string::npos)
        return CrashListStatus::unreadable;

    for (auto& line : splitLines (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())))
    {
        const auto tab = line.lastIndexOfChar ('\t');
        const auto path = tab >= 0 ? line.substring (0, tab) : line;

        if (path.isNotEmpty())
            paths.add (path);
    }

    return CrashListStatus::ok;
}

// Example: "VST3|/p/x.vst3|X". trim touches only the two ends, so a key read back trimmed still
// matches.
juce::String pluginKey (const juce::PluginDescription& description)
{
    return (description.pluginFormatName + "|" + description.fileOrIdentifier + "|" + description.name).trim();
}

void readKeySetFile (const juce::File& file, std::set<juce::String>& keys)
{
    keys.clear();

    const auto read = vellmox::readRegularFile (file, maxListFileBytes);

    if (read.status != vellmox::FileReadStatus::ok)
        return;

    for (auto& line : splitLines (juce::String::createStringFromData (read.data.getData(), (int) read.data.getSize())))
    {
        const auto key = line.trim();

        if (key.isNotEmpty())
            keys.insert (key);
    }
}

// Writes one key per line in the set's sorted order. Returns false when the folder cannot be made
// or the atomic write fails.
bool writeKeySetFile (const juce::File& file, const std::set<juce::String>& keys)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::String text;

    for (auto& key : keys)
        text << key << "\n";

    return vellmox::writeTextFileAtomically (file, text);
}

//==============================================================================
PluginScanDatabase::PluginScanDatabase (juce::AudioPluginFormatManager& manager)
    : formatManager (manager),
      moduleFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile)),
      libraryFolder (userLibraryFolder()),
      knownPluginsFile (libraryFolder.getChildFile ("known_plugins.xml")),
      disabledFile (libraryFolder.getChildFile ("disabled_plugins.txt")),
      userTouchedFile (libraryFolder.getChildFile ("user_touched_plugins.txt")),
      crashFile (libraryFolder.getChildFile (crashListFileName)),
      scanLogFile (libraryFolder.getChildFile ("scan_log.txt")),
      driveAccessFile (libraryFolder.getChildFile ("drive_access_granted")),
      lockFile (libraryFolder.getChildFile (".library.lock"))
{
}

void PluginScanDatabase::loadKnownPlugins()
{
    // While this instance's own scan fills knownList, the file's older contents must not replace
    // it.
    if (ownScanRunning)
        return;

    // Stamped before the read: a replacement in between is read again next time, never missed.
    const auto stamp = vellmox::readFileStamp (knownPluginsFile);

    if (knownPluginsRead && stamp == knownPluginsStamp)
        return;

    knownPluginsRead = true;
    knownPluginsStamp = stamp;

    // A missing or unreadable file leaves the list as it was.
    if (stamp.exists)
        if (auto xml = vellmox::parseXmlFileSafely (knownPluginsFile, vellmox::knownPluginsXmlLimits))
            knownList.recreateFromXml (*xml);
}

// Also ends the own-scan state, so later loads read the file again once its stamp changes.
void PluginScanDatabase::saveKnownPlugins()
{
    // The last scan's findings, never merged with another's.
    if (libraryFolder.createDirectory())
    {
        const vellmox::InterProcessFileLock lock (lockFile);

        if (auto xml = knownList.createXml())
            vellmox::writeXmlFileAtomically (knownPluginsFile, *xml);
    }

    // Whatever the file holds now, this list stays until another instance changes it.
    knownPluginsStamp = vellmox::readFileStamp (knownPluginsFile);

    knownPluginsRead = true;
    ownScanRunning = false;
}

void PluginScanDatabase::beginScan()
{
    ownScanRunning = true;
}

// Clearing knownPluginsRead makes the next load reread the file, so a readable file replaces what
// the abandoned scan left in knownList.
void PluginScanDatabase::abandonScan()
{
    ownScanRunning = false;
    knownPluginsRead = false;
}

void PluginScanDatabase::refresh()
{
    loadKnownPlugins();
    loadLists();
}

bool PluginScanDatabase::isKnownListEmpty() const
{
    return knownList.getNumTypes() == 0;
}

bool PluginScanDatabase::isDisabled (const juce::PluginDescription& description) const
{
    return disabledKeys.count (pluginKey (description)) > 0;
}

// Kept in memory and in unsavedChanges as a hand switch; saveSets writes it.
void PluginScanDatabase::setDisabled (const juce::PluginDescription& description, bool disabled)
{
    const auto key = pluginKey (description);

    if (disabled)
        disabledKeys.insert (key);
    else
        disabledKeys.erase (key);

    userTouchedKeys.insert (key);
    unsavedChanges[key] = { disabled, true };
}

void PluginScanDatabase::saveSets()
{
    // Only this store's own changes go over the files as they are now: another instance's
    // switches since this one last read them stay.
    const vellmox::InterProcessFileLock lock (lockFile);
    // Rereads both files and reapplies unsavedChanges over them. This happens under the lock, so
    // no other instance writes between the read and the writes.
    readLists();

    const bool disabledWritten = writeKeySetFile (disabledFile, disabledKeys);
    const bool touchedWritten = writeKeySetFile (userTouchedFile, userTouchedKeys);

    // The changes are kept when either write fails, so the next reread and save apply them again.
    if (disabledWritten && touchedWritten)
        unsavedChanges.clear();

    disabledStamp = vellmox::readFileStamp (disabledFile);
    userTouchedStamp = vellmox::readFileStamp (userTouchedFile);
}

void PluginScanDatabase::loadLists()
{
    const auto disabledNow = vellmox::readFileStamp (disabledFile);
    const auto userTouchedNow = vellmox::readFileStamp (userTouchedFile);

    // Before the first read listsRead is false, so the files are read even if both stamps equal
    // the stored ones.
    if (listsRead && disabledNow == disabledStamp && userTouchedNow == userTouchedStamp)
        return;

    readLists();
    disabledStamp = disabledNow;
    userTouchedStamp = userTouchedNow;
}

void PluginScanDatabase::readLists()
{
    listsRead = true;
    readKeySetFile (disabledFile, disabledKeys);
    readKeySetFile (userTouchedFile, userTouchedKeys);
    applyUnsavedChanges();
}

// Replays this instance's changes over freshly read sets. A hand switch sets both sets as chosen.
// A rule's disable is dropped when the key has since been touched by hand, for example enabled by
// another instance.
void PluginScanDatabase::applyUnsavedChanges()
{
    for (auto& [key, change] : unsavedChanges)
    {
        if (change.byUser)
        {
            userTouchedKeys.insert (key);

            if (change.disabled)
                disabledKeys.insert (key);
            else
                disabledKeys.erase (key);
        }
        else if (userTouchedKeys.count (key) == 0)
        {
            // The rules never disable a plug-in that was switched by hand meanwhile.
            disabledKeys.insert (key);
        }
    }
}

// Guarded by crashLock, as are all reads and writes of crashedFiles.
void PluginScanDatabase::markCrashed (const juce::String& pluginFile)
{
    const juce::ScopedLock guard (crashLock);
    crashedFiles[pluginFile] = modificationTimeOf (pluginFile);
}

// Drops entries that are not absolute, or whose file is gone, from both the map and the file.
// Writes one path, a tab and its time per line. An empty map still rewrites the file as empty.
void PluginScanDatabase::saveCrashList()
{
    const juce::ScopedLock guard (crashLock);

    if (! libraryFolder.createDirectory())
        return;

    juce::String text;

    for (auto it = crashedFiles.begin(); it != crashedFiles.end();)
    {
        if (! juce::File::isAbsolutePath (it->first) || ! juce::File (it->first).exists())
        {
            it = crashedFiles.erase (it);
            continue;
        }

        text << it->first << "\t" << juce::String (it->second) << "\n";
        ++it;
    }

    vellmox::writeTextFileAtomically (crashFile, text);
}

void PluginScanDatabase::clearCrashList()
{
    const juce::ScopedLock guard (crashLock);
    crashedFiles.clear();
    crashFile.deleteFile();
}

std::map<juce::String, juce::int64> PluginScanDatabase::getCrashedFiles() const
{
    const juce::ScopedLock guard (crashLock);
    return crashedFiles;
}

// Looks only at plug-ins that nobody has switched and that are not yet disabled. Words match as
// case-insensitive substrings, so a category of "Spectrum Analyzer" matches.
void PluginScanDatabase::applyAutoDisableRules()
{
    bool changed = false;

    for (auto& description : knownList.getTypes())
    {
        const auto key = pluginKey (description);

        if (userTouchedKeys.count (key) > 0 || disabledKeys.count (key) > 0)
            continue;

        const std::initializer_list<const char*> nameWords { "span", "insight", "metric ab", "auto-tune", "autotune", "melodyne" };

        const bool matches = containsAny (description.category, { "analyzer", "analyser" })
                          || containsAny (description.name, nameWords)
                          || containsAny (description.descriptiveName, nameWords)
                          || containsAny (description.manufacturerName, { "celemony", "antares" });

        if (matches)
        {
            disabledKeys.insert (key);
            // Recorded as a rule change, which a later hand switch in any instance outranks.
            // saveSets writes all such changes at once.
            unsavedChanges[key] = { true, false };
            changed = true;
        }
    }

    if (changed)
        saveSets();
}

// Access counts as granted while the marker file exists; its contents are never read.
bool PluginScanDatabase::hasDriveAccess() const
{
    return driveAccessFile.existsAsFile();
}

void PluginScanDatabase::grantDriveAccess()
{
    // Creates the empty marker only once. A failed folder creation leaves access ungranted.
    if (libraryFolder.createDirectory() && ! driveAccessFile.exists())
        driveAccessFile.create();
}
