/*
 * Lists the Windows VST3 install folders built from environment variables, and maps a listed
 * bundle folder to the module file inside it for scanning. Other formats get no folders.
 */
#include "library/PluginFolders.h"

namespace
{
// The variable's folder joined with the tail, when the variable holds an absolute path.
void addFolder (juce::Array<juce::File>& folders, const juce::String& base, const char* tail)
{
    const auto path = base + tail;

    // An unset variable gives an empty base; without this check the bare tail alone would be
    // tested.
    if (base.isNotEmpty() && juce::File::isAbsolutePath (path))
        folders.add (juce::File (path));
}
} // namespace

juce::Array<juce::File> platformPluginFolders (const juce::String& formatName)
{
    juce::Array<juce::File> folders;

    if (formatName != "VST3")
        return folders;

    const auto variable = [] (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); };

    // Only ProgramFiles has a fallback; the other variables add nothing when unset.
    addFolder (folders, juce::SystemStats::getEnvironmentVariable ("ProgramFiles", "C:\\Program Files"), "\\Common Files\\VST3");
    addFolder (folders, variable ("ProgramFiles(x86)"), "\\Common Files\\VST3");
    addFolder (folders, variable ("LOCALAPPDATA"), "\\Programs\\Common\\VST3");
    addFolder (folders, variable ("APPDATA"), "\\VST3");
    return folders;
}

juce::String pluginFileToScan (const juce::String& listedEntry)
{
    const juce::File entry (listedEntry);

    if (! entry.isDirectory())
        return listedEntry;

    // A folder "A.vst3" gives A.vst3\Contents\x86_64-win\A.vst3; when that file is absent, the
    // listed folder is scanned as is.
    const auto module = entry.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (entry.getFileName());
    return module.existsAsFile() ? module.getFullPathName() : listedEntry;
}

const char* scannerProgramFileName() noexcept { return "VellmoxScanner.exe"; }
