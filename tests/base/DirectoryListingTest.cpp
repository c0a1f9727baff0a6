// The one directory listing of the product, on real folders in the temporary HOME.
#include "base/DirectoryListing.h"
#include "tests/common/DiskEntries.h"
#include "tests/common/HangGuard.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vellmox::test;

namespace
{
void makeFolder (const juce::File& folder) { ASSERT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName(); }

void makeFile (const juce::File& file) { ASSERT_TRUE (file.create().wasOk()) << file.getFullPathName(); }

// A file or folder whose name is not valid UTF-8 (or UTF-16), where the system allows one.
void makeBadlyNamed (const juce::File& folder, const std::string& name, bool asFolder)
{
    makeEntryNamedByBytes (folder, name, asFolder);
}

juce::StringArray relativeTo (const juce::File& folder, const juce::StringArray& paths)
{
    juce::StringArray result;
    for (auto& p : paths)
        result.add (juce::File (p).getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    return result;
}
} // namespace

TEST (DirectoryListing, Utf8Check)
{
    struct Case { const char* bytes; bool valid; };
    const Case cases[] = {
        { "plain", true },
        { "Caf\xc3\xa9", true },              // é
        { "\xe2\x82\xac \xf0\x9f\x8e\xb9", true }, // euro sign, a keyboard emoji
        { "Caf\xe9", false },                 // Latin-1
        { "\x80", false },                    // a stray continuation byte
        { "\xc0", false },                    // a lead byte at the end
        { "\xc0\xaf", false },                // an overlong "/"
        { "\xe0\x80\xaf", false },            // overlong in three bytes
        { "\xed\xa0\x80", false },            // a surrogate
        { "\xf4\x90\x80\x80", false },        // above U+10FFFF
        { "\xf8\x88\x80\x80\x80", false },    // five bytes
        { "ab\xe2\x82", false },              // cut short
    };

    for (const auto& c : cases)
        EXPECT_EQ (vellmox::isValidUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
}

// Entries whose names are not UTF-8 are left out; the rest come sorted with their kinds.
TEST (DirectoryListing, ListsValidNamesWithTheirKinds)
{
    const auto folder = makeTempFolder ("listing");
    const ScopedRemoval removal (folder);
    makeFile (folder.getChildFile ("b.xml"));
    makeBadlyNamed (folder, "Caf\xe9.xml", false);
    makeFolder (folder.getChildFile ("a"));
    makeBadlyNamed (folder, "\x80\x80", true);
    makeLink (folder.getChildFile ("a").getFullPathName(), folder.getChildFile ("link to a"));
    makeLink (folder.getChildFile ("gone").getFullPathName(), folder.getChildFile ("dangling"));

    const auto entries = vellmox::listDirectory (folder);
    juce::StringArray names;
    for (auto& e : entries)
        names.add (e.file.getFileName() + (e.isDirectory ? "/" : e.isFile ? "" : "?"));

    EXPECT_EQ (names.joinIntoString (" | "), "a/ | b.xml | link to a/");
    EXPECT_EQ (vellmox::listSubfolders (folder).size(), 2);
    EXPECT_EQ (vellmox::listFiles (folder).size(), 1);
    EXPECT_TRUE (vellmox::listDirectory (folder.getChildFile ("missing")).empty());
}

// Only folders and regular files are listed; whatever else stands in a folder never reaches
// a reader.
TEST (DirectoryListing, ListsOnlyFoldersAndRegularFiles)
{
    const auto folder = makeTempFolder ("kinds");
    const auto in = [&] (const char* name) { return folder.getChildFile (name); };
    makeFile (in ("file"));
    makeFile (in ("empty file"));
    makeLink (in ("file").getFullPathName(), in ("link to file"));
    const ScopedRemoval removal (folder);
    makePipe (in ("pipe"));
    makeLink (in ("pipe").getFullPathName(), in ("link to pipe"));
    makeLink (endlessDevicePath(), in ("link to dev zero"));
    makeLink (in ("gone").getFullPathName(), in ("dangling link"));
    makeFolder (in ("folder"));
    makeLink (in ("folder").getFullPathName(), in ("link to folder"));
    const HangGuard guard ({ in ("pipe") });

    juce::StringArray names;
    for (auto& e : vellmox::listDirectory (folder))
        names.add (e.file.getFileName() + (e.isDirectory ? "/" : e.isFile ? "" : "?"));

    EXPECT_EQ (names.joinIntoString (" | "), "empty file | file | folder/ | link to file | link to folder/");
    EXPECT_EQ (vellmox::listFiles (folder).size(), 3);
    EXPECT_EQ (vellmox::listSubfolders (folder).size(), 2);
}

// Each real folder once and each real bundle once, links to bundles followed, loops ended.
TEST (DirectoryListing, PluginSearchFollowsLinksButVisitsEachFolderOnce)
{
    const auto root = makeTempFolder ("search");
    const auto elsewhere = makeTempFolder ("elsewhere");
    const ScopedRemoval removeRoot (root), removeElsewhere (elsewhere);
    const auto r = [&] (const char* path) { return root.getChildFile (path); };
    const auto sub = r ("sub");

    makeFolder (r ("One.vst3"));
    makeFolder (r ("One.vst3/Inner.vst3")); // inside a bundle: not searched
    makeFile (r ("Two.VST3"));
    makeFolder (sub);
    makeFolder (r ("sub/Three.vst3"));
    makeBadlyNamed (root, "Caf\xe9", true);
    makeBadlyNamed (root, "Caf\xe9/Hidden.vst3", true);
    makeFolder (elsewhere.getChildFile ("Far.vst3"));
    makeLink (elsewhere.getChildFile ("Far.vst3").getFullPathName(), r ("sub/Far link.vst3"));
    makeLink (r ("One.vst3").getFullPathName(), r ("sub/One again.vst3"));
    makeLink (root.getFullPathName(), r ("loop"));
    makeLink ("..", r ("sub/up"));
    makeLink (sub.getFullPathName(), r ("sub/self"));
    makeFile (r ("readme.txt"));

    juce::FileSearchPath path;
    path.add (root);
    path.add (sub);
    path.add (elsewhere);

    const auto found = vellmox::findEntriesWithExtension (path, ".vst3");
    EXPECT_EQ (relativeTo (root, found).joinIntoString (" | "), "One.vst3 | Two.VST3 | sub/Far link.vst3 | sub/Three.vst3");

    // Asked to stop, the search ends at once with what it has.
    int asked = 0;
    const auto stopped = vellmox::findEntriesWithExtension (path, ".vst3", [&] { return ++asked > 2; });
    EXPECT_LE (stopped.size(), 1);
    EXPECT_EQ (asked, 3);
}
