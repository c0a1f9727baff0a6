#pragma once

#include <juce_core/juce_core.h>

// An application-data folder and a module folder of their own under the temporary folder,
// removed again with the object.
struct TemporaryPresetFolders
{
    explicit TemporaryPresetFolders (const juce::String& prefix)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        appData = root.getChildFile ("appdata");
        moduleDir = root.getChildFile ("module");
        moduleDir.createDirectory();
    }

    ~TemporaryPresetFolders() { root.deleteRecursively(); }

    juce::File root, appData, moduleDir;

    JUCE_DECLARE_NON_COPYABLE (TemporaryPresetFolders)
};
