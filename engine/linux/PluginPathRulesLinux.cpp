/*
 * Checks on Linux whether a VST3 path lies in a plug-in folder, and whether a crash-list entry
 * names the same plug-in as a path, first by text and then through resolved links.
 */
#include "engine/PluginPathRules.h"

#include <climits>
#include <cstdlib>

namespace
{
// The real path of what lies at the path, links resolved; empty when it cannot be resolved.
juce::String resolvedPath (const juce::String& path)
{
    char resolved[PATH_MAX];

    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}
} // namespace

bool isPluginPathInFolders (const juce::String& path, const juce::Array<juce::File>& folders)
{
    if (! path.startsWithChar ('/') || ! path.endsWithIgnoreCase (".vst3"))
        return false;

    // Empty, "." and ".." parts are refused, so "/usr/lib/vst3/../x.vst3" cannot pass the prefix
    // test below.
    for (auto& part : juce::StringArray::fromTokens (path.substring (1), "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    bool inPluginFolder = false;

    for (auto& folder : folders)
        inPluginFolder = inPluginFolder || path.startsWith (folder.getFullPathName().trimCharactersAtEnd ("/") + "/");

    return inPluginFolder && juce::File (path).isDirectory();
}

bool namesSamePlugin (const juce::String& crashListEntry, const juce::String& path)
{
    if (crashListEntry == path)
        return true;

    const auto resolved = resolvedPath (path);
    // Both sides must resolve, so two unresolvable paths never count as one.
    return resolved.isNotEmpty() && resolvedPath (crashListEntry) == resolved;
}
