#include "tests/common/UserPluginFolder.h"

namespace vellmox::test
{
juce::File userPluginFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

juce::File linkIntoUserPluginFolder (const juce::File& bundle)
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

juce::File loadablePluginFile (const juce::File& bundle)
{
    return bundle;
}
} // namespace vellmox::test
