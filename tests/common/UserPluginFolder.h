#pragma once

// Tests and benchmarks alike: a restored project loads its plug-in only from the plug-in
// folders, so fixtures are given to it through the user's VST3 folder of the temporary HOME.
#include <juce_core/juce_core.h>

namespace vellmox::test
{
// ~/.vst3 of the current HOME.
inline juce::File userPluginFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

// A link in ~/.vst3, named as the bundle, to the bundle (made when missing).
inline juce::File linkIntoUserPluginFolder (const juce::File& bundle)
{
    const auto link = userPluginFolder().getChildFile (bundle.getFileName());

    if (! link.isDirectory())
    {
        userPluginFolder().createDirectory();
        link.deleteFile();
        bundle.createSymbolicLink (link, true);
    }

    return link;
}

// The link in ~/.vst3 to a fixture bundle built with the tests.
inline juce::File userFixtureBundle (const juce::String& name)
{
    return linkIntoUserPluginFolder (juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3"));
}
} // namespace vellmox::test
