/*
 * Finds no system plug-in on Windows, and can keep a bundle's module loaded.
 */
#include "tests/common/OutsidePlugins.h"
#include "tests/common/UserPluginFolder.h"

#include <windows.h>

namespace vellmox::test
{
juce::File systemPlugin (const juce::String&)
{
    // An empty File, whatever name is asked for.
    return {};
}

void keepMapped (const juce::File& bundle)
{
    // One more reference, never released.
    ::LoadLibraryW (bundleModuleFile (bundle).getFullPathName().toWideCharPointer());
}
} // namespace vellmox::test
