#include "tests/common/UserPluginFolder.h"

#include <windows.h>

namespace vellmox::test
{
juce::File userPluginFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {}))
        .getChildFile ("Programs").getChildFile ("Common").getChildFile ("VST3");
}

// Links need a privilege that an ordinary Windows user lacks: the bundle is copied.
juce::File linkIntoUserPluginFolder (const juce::File& bundle)
{
    const auto copy = userPluginFolder().getChildFile (bundle.getFileName());

    if (! copy.isDirectory())
    {
        userPluginFolder().createDirectory();
        bundle.copyDirectoryTo (copy);
    }

    return copy;
}

juce::File loadablePluginFile (const juce::File& bundle)
{
    // Already the DLL of a bundle, or an old single-file module.
    if (bundle.getParentDirectory().getFileName().equalsIgnoreCase ("x86_64-win") || bundle.existsAsFile())
        return bundle;

    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
}

juce::File bundleModuleFile (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
}

bool makeFolderLink (const juce::File& target, const juce::File& link)
{
    // Without the privilege only in developer mode; a link counts once it really leads there.
    constexpr DWORD unprivileged = 0x2;
    return ::CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged)
           && link.isDirectory();
}
} // namespace vellmox::test
