#pragma once

// Real plug-ins from outside the project: the VST3 SDK's samples beside it (built for the
// platform) and, on Linux, Debian's zam-plugins, which the setup installs.
#include <juce_core/juce_core.h>

namespace vellmox::test
{
inline juce::File sdkSamplePlugin (const juce::String& name)
{
    // Empty when the build found no such folder: the callers then skip their SDK cases.
    const juce::String folder (VELLMOX_SDK_SAMPLE_PLUGINS);
    return folder.isEmpty() ? juce::File() : juce::File (folder).getChildFile (name + ".vst3");
}

// A bundle of Debian's zam-plugins; empty on a platform that has none (Windows)
// (tests/common/<platform>/OutsidePlugins*.cpp).
juce::File systemPlugin (const juce::String& name);

// Keeps a bundle's library loaded to the end of the process once the framework has unloaded it:
// what the plug-in holds for the library's lifetime then stays reachable instead of reading as a
// leak, and anything it really leaks is still told by its library's name.
void keepMapped (const juce::File& bundle);
} // namespace vellmox::test
