#pragma once

// Real plug-ins from outside the project: the VST3 SDK's samples beside it and Debian's
// zam-plugins, which the setup installs.
#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace vellmox::test
{
inline juce::File sdkSamplePlugin (const juce::String& name)
{
    // Empty when the build found no such folder: the callers then skip their SDK cases.
    const juce::String folder (VELLMOX_SDK_SAMPLE_PLUGINS);
    return folder.isEmpty() ? juce::File() : juce::File (folder).getChildFile (name + ".vst3");
}

inline juce::File systemPlugin (const juce::String& name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (name + ".vst3");
}

// Keeps a bundle's library mapped to the end of the process once the framework has unloaded it:
// what the plug-in holds for the library's lifetime then stays reachable instead of reading as a
// leak, and anything it really leaks is still told by its library's name.
inline void keepMapped (const juce::File& bundle)
{
    const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NODELETE);
}
} // namespace vellmox::test
