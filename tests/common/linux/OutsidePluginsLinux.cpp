/*
 * Linux places for plugins outside the tests, and a way to keep a bundle's module loaded.
 */
#include "tests/common/OutsidePlugins.h"
#include "tests/common/UserPluginFolder.h"

#include <dlfcn.h>

namespace vellmox::test
{
juce::File systemPlugin (const juce::String& name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (name + ".vst3");
}

void keepMapped (const juce::File& bundle)
{
    ::dlopen (bundleModuleFile (bundle).getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NODELETE);
}
} // namespace vellmox::test
