// Which plug-in paths a restored project may load on Windows, compared as Windows compares them.
#include "engine/PluginPathRules.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
// Writes a file, making its folders first.
bool writeFile (const juce::File& file, const juce::String& text)
{
    // The write is only attempted once the parent folders exist, so false means either step
    // failed.
    return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
}

// Each test gets a temporary root with a VST3 folder. The folder holds a bundle whose module sits
// under Contents/x86_64-win and a single-file plug-in in a subfolder, and a third .vst3 file lies
// outside the folder.
class PluginFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the writes below make it a folder.
        root = juce::File::createTempFile ("vxrestore");
        folder = root.getChildFile ("VST3");
        bundle = folder.getChildFile ("Delay.vst3");
        module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile ("Delay.vst3");
        single = folder.getChildFile ("Sub").getChildFile ("Old.vst3");
        outside = root.getChildFile ("Elsewhere").getChildFile ("Other.vst3");
        // A failed write stops the test here instead of letting the checks below run on missing
        // files.
        ASSERT_TRUE (writeFile (module, "module"));
        ASSERT_TRUE (writeFile (single, "single"));
        ASSERT_TRUE (writeFile (outside, "outside"));
    }

    void TearDown() override { root.deleteRecursively(); }

    // The only permitted folder is the VST3 one, so anything under Elsewhere must be refused.
    bool allowed (const juce::String& path) const { return isPluginPathInFolders (path, { folder }); }

    juce::File root, folder, bundle, module, single, outside;
};
} // namespace

TEST_F (PluginFolder, OnlyModuleFilesInsideTheFoldersAreLoaded)
{
    EXPECT_TRUE (allowed (module.getFullPathName()));
    EXPECT_TRUE (allowed (single.getFullPathName()));
    // Windows compares without case, the folder's spelling included.
    EXPECT_TRUE (allowed (module.getFullPathName().toUpperCase()));
    // The folder spelled in lower case still accepts the path in its original case.
    EXPECT_TRUE (isPluginPathInFolders (module.getFullPathName(), { juce::File (folder.getFullPathName().toLowerCase()) }));

    const auto path = module.getFullPathName();
    const auto folderText = folder.getFullPathName();

    // Each path is refused, including those Windows would resolve to an accepted file. Dot
    // segments, doubled or forward separators, a stream suffix, a trailing dot, a device name, a
    // long-path prefix and a missing drive all count as no match, as do missing files and other
    // extensions.
    for (auto text : { bundle.getFullPathName(),                      // the framework loads the module file
                       outside.getFullPathName(),                     // outside the folders
                       folderText + "\\Sub\\..\\..\\Elsewhere\\Other.vst3",
                       folderText + "\\.\\Sub\\Old.vst3",
                       folderText + "\\\\Sub\\Old.vst3",
                       folderText + "/Sub/Old.vst3",
                       single.getFullPathName() + ":stream.vst3",
                       folderText + "\\Sub\\Old.vst3.",
                       folderText + "\\CON\\x.vst3",
                       folderText + "\\Missing.vst3",
                       path.substring (2),                            // no drive
                       "\\\\?\\" + path,
                       folderText + "\\Sub\\Old.txt",
                       juce::String ("\\\\.\\NUL") })
    {
        // Names the path in any failure message, since one loop checks them all.
        SCOPED_TRACE (text);
        EXPECT_FALSE (allowed (text));
    }
}

TEST_F (PluginFolder, ALinkInsideTheFolderIsFollowed)
{
    // A folder link in the folder that leads elsewhere.
    const auto junction = folder.getChildFile ("Linked");
    const auto target = outside.getParentDirectory();

    // When the link cannot be made or does not read as a folder, the test is skipped rather than
    // failed.
    if (! ::CreateSymbolicLinkW (junction.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */)
        || ! junction.isDirectory())
        GTEST_SKIP() << "no folder links here";

    // A file reached through the link is accepted although the link's target lies outside the
    // folder.
    EXPECT_TRUE (allowed (junction.getChildFile ("Other.vst3").getFullPathName()));
}

TEST_F (PluginFolder, TheCrashListNamesAPluginInAnyCaseAndByItsBundle)
{
    const auto path = module.getFullPathName();

    // The same plug-in matches in any case, by its bundle, and with a trailing separator. Another
    // plug-in, the parent folder, an empty path and a device path do not match.
    EXPECT_TRUE (namesSamePlugin (path, path));
    EXPECT_TRUE (namesSamePlugin (path.toLowerCase(), path));
    EXPECT_TRUE (namesSamePlugin (bundle.getFullPathName(), path));
    EXPECT_TRUE (namesSamePlugin (bundle.getFullPathName().toUpperCase() + "\\", path));
    EXPECT_FALSE (namesSamePlugin (single.getFullPathName(), path));
    EXPECT_FALSE (namesSamePlugin (folder.getFullPathName(), path));
    EXPECT_FALSE (namesSamePlugin ({}, path));
    EXPECT_FALSE (namesSamePlugin ("\\\\.\\NUL", path));
}
