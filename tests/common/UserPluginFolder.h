#pragma once

// Tests and benchmarks alike: a restored project loads its plug-in only from the plug-in
// folders, so fixtures are given to it through the user's own VST3 folder of the run.
#include <juce_core/juce_core.h>

namespace vellmox::test
{
// The user's VST3 folder: ~/.vst3 of the current HOME on Linux, LOCALAPPDATA's
// "Programs\Common\VST3" on Windows (tests/common/<platform>/PluginFiles*.cpp).
juce::File userPluginFolder();

// The bundle in that folder under its own name (made when missing): a link to it on Linux, a
// copy on Windows.
juce::File linkIntoUserPluginFolder (const juce::File& bundle);

// The file that the framework's VST3 format takes for a bundle: the bundle itself on Linux, the
// DLL inside it on Windows (the bundle need not exist yet; a module file is taken as it is).
juce::File loadablePluginFile (const juce::File& bundle);

// The library inside a bundle: Contents/x86_64-linux/X.so on Linux, Contents/x86_64-win/X.vst3
// on Windows.
juce::File bundleModuleFile (const juce::File& bundle);

// Makes a link to a folder; false where this user may make none (an ordinary user under Wine 8).
bool makeFolderLink (const juce::File& target, const juce::File& link);

// The same for a fixture bundle built with the tests.
inline juce::File userFixtureBundle (const juce::String& name)
{
    return linkIntoUserPluginFolder (juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3"));
}
} // namespace vellmox::test
