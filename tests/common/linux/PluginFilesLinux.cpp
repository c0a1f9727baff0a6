/*
 * Linux plugin layout: the user folder is ~/.vst3, a bundle loads as its folder, and its module is
 * the .so under Contents/x86_64-linux.
 */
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

    // A folder, or a link that resolves to one, is kept as it is; otherwise any entry already
    // there is deleted and a link to the bundle takes its place.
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

juce::File bundleModuleFile (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

bool makeFolderLink (const juce::File& target, const juce::File& link)
{
    return target.createSymbolicLink (link, true);
}
} // namespace vellmox::test
