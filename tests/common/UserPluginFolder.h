#pragma once

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace vellmox::test
{
// The user's VST3 folder of the test's temporary HOME (~/.vst3): a restored project loads its
// plug-in only from the plug-in folders.
inline juce::File userPluginFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

// A link in ~/.vst3 to a fixture bundle built with the tests (made when missing).
inline juce::File userFixtureBundle (const juce::String& name)
{
    const auto link = userPluginFolder().getChildFile (name + ".vst3");

    if (! link.isDirectory())
    {
        EXPECT_TRUE (userPluginFolder().createDirectory());
        link.deleteFile();
        EXPECT_TRUE (fixtureBundle (name).createSymbolicLink (link, true)) << link.getFullPathName();
    }

    return link;
}

// The fixture's description as the VST3 format gives it through that link.
inline juce::PluginDescription describeUserFixture (const juce::String& name)
{
    return describeBundle (userFixtureBundle (name));
}
} // namespace vellmox::test
