// The one directory listing of the product, on real folders in the temporary HOME.
#include "base/DirectoryListing.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellmox::test;

namespace
{
void makeFolder (const std::string& path) { ASSERT_EQ (::mkdir (path.c_str(), 0755), 0) << path; }

void makeFile (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (fd, 0) << path;
    ::close (fd);
}

void makeLink (const std::string& target, const std::string& link) { ASSERT_EQ (::symlink (target.c_str(), link.c_str()), 0) << link; }

juce::StringArray relativeTo (const juce::File& folder, const juce::StringArray& paths)
{
    juce::StringArray result;
    for (auto& p : paths)
        result.add (juce::File (p).getRelativePathFrom (folder));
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
    const auto path = folder.getFullPathName().toStdString();
    makeFile (path + "/b.xml");
    makeFile (path + "/Caf\xe9.xml");
    makeFolder (path + "/a");
    makeFolder (path + "/\x80\x80");
    makeLink (path + "/a", path + "/link to a");
    makeLink (path + "/gone", path + "/dangling");

    const auto entries = vellmox::listDirectory (folder);
    juce::StringArray names;
    for (auto& e : entries)
        names.add (e.file.getFileName() + (e.isDirectory ? "/" : e.isFile ? "" : "?"));

    EXPECT_EQ (names, juce::StringArray ({ "a/", "b.xml", "link to a/" }));
    EXPECT_EQ (vellmox::listSubfolders (folder).size(), 2);
    EXPECT_EQ (vellmox::listFiles (folder).size(), 1);
    EXPECT_TRUE (vellmox::listDirectory (folder.getChildFile ("missing")).empty());
}

// Only folders and regular files are listed; whatever else stands in a folder never reaches
// a reader.
TEST (DirectoryListing, ListsOnlyFoldersAndRegularFiles)
{
    const auto folder = makeTempFolder ("kinds");
    const auto path = folder.getFullPathName().toStdString();
    makeFile (path + "/file");
    makeFile (path + "/empty file");
    makeLink (path + "/file", path + "/link to file");
    ASSERT_EQ (::mkfifo ((path + "/pipe").c_str(), 0644), 0);
    struct Removal { std::string pipe; ~Removal() { ::unlink (pipe.c_str()); } } removal { path + "/pipe" };
    makeLink (path + "/pipe", path + "/link to pipe");
    makeLink ("/dev/zero", path + "/link to dev zero");
    makeLink (path + "/gone", path + "/dangling link");
    makeFolder (path + "/folder");
    makeLink (path + "/folder", path + "/link to folder");

    juce::StringArray names;
    for (auto& e : vellmox::listDirectory (folder))
        names.add (e.file.getFileName() + (e.isDirectory ? "/" : e.isFile ? "" : "?"));

    EXPECT_EQ (names, juce::StringArray ({ "empty file", "file", "folder/", "link to file", "link to folder/" }));
    EXPECT_EQ (vellmox::listFiles (folder).size(), 3);
    EXPECT_EQ (vellmox::listSubfolders (folder).size(), 2);
}

// Each real folder once and each real bundle once, links to bundles followed, loops ended.
TEST (DirectoryListing, PluginSearchFollowsLinksButVisitsEachFolderOnce)
{
    const auto root = makeTempFolder ("search");
    const auto elsewhere = makeTempFolder ("elsewhere");
    const auto r = root.getFullPathName().toStdString();
    const auto e = elsewhere.getFullPathName().toStdString();

    makeFolder (r + "/One.vst3");
    makeFolder (r + "/One.vst3/Inner.vst3"); // inside a bundle: not searched
    makeFile (r + "/Two.VST3");
    makeFolder (r + "/sub");
    makeFolder (r + "/sub/Three.vst3");
    makeFolder (r + "/Caf\xe9");
    makeFolder (r + "/Caf\xe9/Hidden.vst3");
    makeFolder (e + "/Far.vst3");
    makeLink (e + "/Far.vst3", r + "/sub/Far link.vst3");
    makeLink (r + "/One.vst3", r + "/sub/One again.vst3");
    makeLink (r, r + "/loop");
    makeLink ("..", r + "/sub/up");
    makeLink (r + "/sub", r + "/sub/self");
    makeFile (r + "/readme.txt");

    juce::FileSearchPath path;
    path.add (root);
    path.add (juce::File (r + "/sub"));
    path.add (elsewhere);

    const auto found = vellmox::findEntriesWithExtension (path, ".vst3");
    EXPECT_EQ (relativeTo (root, found), juce::StringArray ({ "One.vst3", "Two.VST3", "sub/Far link.vst3", "sub/Three.vst3" }));

    // Asked to stop, the search ends at once with what it has.
    int asked = 0;
    const auto stopped = vellmox::findEntriesWithExtension (path, ".vst3", [&] { return ++asked > 2; });
    EXPECT_LE (stopped.size(), 1);
    EXPECT_EQ (asked, 3);
}
