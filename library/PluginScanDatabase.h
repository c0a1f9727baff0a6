#pragma once

#include "base/FileStamp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>

// The counters of one scan.
struct ScanCounters
{
    juce::int32 enumerated = 0;
    juce::int32 succeeded = 0;
    juce::int32 skipped = 0;
    juce::int32 empty = 0;
    juce::int32 startFailed = 0;
    juce::int32 types = 0;
    juce::int32 instruments = 0;
    juce::int32 effects = 0;
};

// Progress of a scan (0 to 1) and the file of the job that finished last; called from several
// threads at once.
using ScanProgressCallback = std::function<void (double progress, const juce::String& file)>;

// Format name, "|", file or identifier, "|", name: names one plug-in in the key sets. Trimmed of
// white space at both ends, as a key reads back from its file.
juce::String pluginKey (const juce::PluginDescription& description);

// One key per line (CR LF, LF or CR), trimmed, empty lines left out.
void readKeySetFile (const juce::File& file, std::set<juce::String>& keys);
// Every key followed by a line break, UTF-8 with CR LF; an empty set gives an empty file.
// False when the file could not be written.
bool writeKeySetFile (const juce::File& file, const std::set<juce::String>& keys);

// The library folder of the user's application data ("Vellmox"), where the store keeps its files.
juce::File userLibraryFolder();

// The name of the crash list in the library folder.
constexpr const char* crashListFileName = "scanner_crashed.txt";

enum class CrashListStatus { ok, missing, unreadable };

// The plug-in paths that a crash-list file (scanner_crashed.txt) names, one per line before its
// tab. Only a regular file of at most maxCrashListBytes is read, and nothing that could block
// (a pipe or a device) is waited on: anything else is unreadable. A missing file names nothing.
constexpr size_t maxCrashListBytes = (size_t) 64 << 20;
CrashListStatus readCrashList (const juce::File& file, juce::StringArray& paths);

// The library's store: the known plug-ins, the user's enable choices, the crash list of the
// last scan and its counters, kept in the "Vellmox" folder of the user's application data.
//
// Several instances, in one process or in several, share the files: each reads them again when
// they changed since it last read or wrote them, and writes them under a lock between processes.
class PluginScanDatabase
{
public:
    explicit PluginScanDatabase (juce::AudioPluginFormatManager& formatManager);

    // Reads known_plugins.xml again when it changed since this store last read or wrote it (a
    // missing or unreadable file leaves the list as it was); never while this store's own scan
    // fills the list.
    void loadKnownPlugins();
    // Replaces known_plugins.xml whole with this store's list, and ends its own scan.
    void saveKnownPlugins();
    bool isKnownListEmpty() const;

    // This store's own scan is about to fill the list: no re-read until saveKnownPlugins or
    // abandonScan. Message thread, before the scan thread starts (runScan also marks it).
    void beginScan();
    // The scan was thrown away: the list is read from the file again at its next use.
    void abandonScan();
    bool isOwnScanRunning() const noexcept { return ownScanRunning.load(); }

    bool isDisabled (const juce::PluginDescription& description) const;
    void setDisabled (const juce::PluginDescription& description, bool disabled);
    // Applies this store's changes, key by key, over the key-set files as they are now.
    void saveSets();
    // Reads both key-set files again when either changed since this store last read or wrote
    // them; the changes that no file could take yet are kept over them.
    void loadLists();
    // Both of the above: the library as the files hold it now.
    void refresh();

    void markCrashed (const juce::String& pluginFile);
    void saveCrashList();
    void clearCrashList();

    void applyAutoDisableRules();

    bool hasDriveAccess() const;
    void grantDriveAccess();

    // The whole scan of the plug-in folders; runs on the calling thread (the scan thread).
    void runScan (ScanProgressCallback progressCallback);

    bool scanVst3 = true, scanAu = true, scanClap = true;
    ScanCounters lastScan;
    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList knownList;

    // Where the scan looks for the scanner program: beside this plug-in module.
    juce::File moduleFile;
    // Replaces the folders that the scan would search, when set.
    std::optional<juce::FileSearchPath> searchPathOverride;
    // How long one scanner program may run.
    int scannerTimeoutMs = 30000;
    // How many scanner programs may run at a time (never more than four).
    int maxScanWorkers = 4;

    const juce::File libraryFolder;
    const juce::File knownPluginsFile;
    const juce::File disabledFile;
    const juce::File userTouchedFile;
    const juce::File crashFile;
    const juce::File scanLogFile;
    const juce::File driveAccessFile;
    // Held while a shared file is read for a change and written back.
    const juce::File lockFile;

    // Read-only views for the browser and the tests.
    const std::set<juce::String>& getDisabledKeys() const noexcept { return disabledKeys; }
    const std::set<juce::String>& getUserTouchedKeys() const noexcept { return userTouchedKeys; }
    std::map<juce::String, juce::int64> getCrashedFiles() const;

private:
    void readLists();
    void applyUnsavedChanges();

    std::atomic<bool> ownScanRunning { false };
    bool knownPluginsRead = false, listsRead = false;
    vellmox::FileStamp knownPluginsStamp, disabledStamp, userTouchedStamp;

    std::set<juce::String> disabledKeys;
    std::set<juce::String> userTouchedKeys;

    // The changes of the key sets since they were last written whole: kept over every re-read,
    // so that an unwritable library folder loses none of them for the session.
    struct UnsavedChange
    {
        bool disabled = false;
        bool byUser = false; // a switch by hand, else the automatic rules
    };
    std::map<juce::String, UnsavedChange> unsavedChanges;

    std::map<juce::String, juce::int64> crashedFiles;
    juce::CriticalSection crashLock;

    JUCE_DECLARE_NON_COPYABLE (PluginScanDatabase)
};
