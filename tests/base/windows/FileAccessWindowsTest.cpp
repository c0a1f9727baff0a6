// The Windows file layers on real files, a device and a named pipe.
#include "base/DirectoryListing.h"
#include "base/FileAccess.h"
#include "base/FileMove.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <future>

namespace
{
// Writes a file, making its folders first.
bool writeFile (const juce::File& file, const juce::String& text)
{
    // The parent is made first so nested paths such as occupied/keep.xml can be written in one
    // call.
    return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
}

// A fresh path in the temporary folder, made into a folder and removed with all it holds when the
// test leaves, even on an early ASSERT return.
class TempFolder
{
public:
    TempFolder() : folder (juce::File::createTempFile ("vxwin"))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    juce::File folder;
};

// Sets a file's last write time this many hours back.
void ageFile (const juce::File& file, int hours)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets this open a folder as well as a file, which the aged
    // leftover folder needs; FILE_WRITE_ATTRIBUTES is enough to set times.
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failed ASSERT here returns from this helper only, so the calling test goes on with the
    // file unaged.
    ASSERT_NE (handle, INVALID_HANDLE_VALUE);
    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);
    ULARGE_INTEGER value { { now.dwLowDateTime, now.dwHighDateTime } };
    // FILETIME counts 100 ns units, so one hour is 3600 × 10,000,000 units; two hours subtracts
    // 72,000,000,000 from the current time.
    value.QuadPart -= (ULONGLONG) hours * 3600ULL * 10000000ULL;
    const FILETIME old { value.LowPart, value.HighPart };
    // Only the last write time is set; creation and access times are passed as null and left
    // alone.
    ASSERT_TRUE (::SetFileTime (handle, nullptr, nullptr, &old));
    ::CloseHandle (handle);
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // A case-sensitive sort, so upper-case names come first and the exact comparisons of whole
    // listings have a fixed order.
    names.sort (false);
    return names;
}

// Runs the call on a thread of its own and gives its result, or fails when it blocks.
template <typename Call>
auto withoutBlocking (Call call)
{
    auto result = std::async (std::launch::async, call);
    // A call that is still running after five seconds is reported as blocked.
    EXPECT_EQ (result.wait_for (std::chrono::seconds (5)), std::future_status::ready) << "the call blocked";
    return result.get();
}
} // namespace

TEST (FileAccessWindows, OnlyRegularDiskFilesAreRead)
{
    TempFolder temp;
    const auto file = temp / "data.bin";
    ASSERT_TRUE (writeFile (file, "twelve bytes"));

    auto read = vellmox::readRegularFile (file, 100);
    EXPECT_EQ (read.status, vellmox::FileReadStatus::ok);
    EXPECT_EQ (read.data.toString(), "twelve bytes");
    // Eleven is one byte below the twelve written, so the limit refuses the file before reading
    // it.
    EXPECT_EQ (vellmox::readRegularFile (file, 11).status, vellmox::FileReadStatus::tooLarge);
    EXPECT_EQ (vellmox::readRegularFile (temp / "missing", 100).status, vellmox::FileReadStatus::missing);
    EXPECT_EQ (vellmox::readRegularFile (temp.folder, 100).status, vellmox::FileReadStatus::notRegular);

    // A device and a named pipe that would never send anything are refused without waiting.
    // (The framework's file names drop a "." part, so the pipe is named through "\\?\".)
    const auto pipeTail = "pipe\\vellmox-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    // A live server end with no client makes the path an existing pipe that never delivers data,
    // so any read that waited on it would hang.
    const auto server = ::CreateNamedPipeW (("\\\\.\\" + pipeTail).toWideCharPointer(), PIPE_ACCESS_DUPLEX,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE (server, INVALID_HANDLE_VALUE);

    for (auto path : { temp.folder.getChildFile ("NUL").getFullPathName(), temp.folder.getChildFile ("con.xml").getFullPathName(),
                       "\\\\?\\" + pipeTail })
    {
        SCOPED_TRACE (path);
        const juce::File special (path);
        EXPECT_EQ (withoutBlocking ([&] { return vellmox::readRegularFile (special, 100).status; }),
                   vellmox::FileReadStatus::notRegular);
        EXPECT_EQ (withoutBlocking ([&] {
                       return vellmox::readRegularFileInPieces (special, 100, [] (const char*, size_t) { return true; });
                   }),
                   vellmox::FileReadStatus::notRegular);
        // A copy from a device or pipe must fail at once; the check after the loop shows it left
        // no file named copy behind.
        EXPECT_FALSE (withoutBlocking ([&] { return vellmox::copyRegularFile (special, temp / "copy", false); }));
    }

    ::CloseHandle (server);
    EXPECT_FALSE ((temp / "copy").exists());
}

TEST (FileAccessWindows, ReplacesAtomicallyAndRemovesOldLeftovers)
{
    TempFolder temp;
    const auto target = temp / "state.xml";
    ASSERT_TRUE (writeFile (target, "old"));

    // Leftovers of an interrupted write: an old one of ours goes; a young one (another instance
    // may be writing it), an old folder of that name and names not quite ours stay.
    ASSERT_TRUE (writeFile ((temp / ".vx0123abcd"), "stale"));
    // Two hours back is old enough for the writer to remove this leftover; the young one, the
    // upper-case name and the aged folder must all survive.
    ageFile (temp / ".vx0123abcd", 2);
    ASSERT_TRUE (writeFile ((temp / ".vx0123abce"), "young"));
    ASSERT_TRUE (writeFile ((temp / ".vx0123ABCD"), "not ours"));
    ASSERT_TRUE ((temp / ".vx0123abcf").createDirectory());
    ageFile (temp / ".vx0123abcf", 2);

    ASSERT_TRUE (vellmox::writeTextFileAtomically (target, "new\nline"));
    // The written newline comes back as a carriage return and line feed.
    EXPECT_EQ (target.loadFileAsString(), "new\r\nline");

    // Only the old leftover is gone, and the write itself left no temporary entry beside the
    // target.
    const juce::StringArray expected { ".vx0123ABCD", ".vx0123abce", ".vx0123abcf", "state.xml" };
    auto names = namesIn (temp.folder);
    EXPECT_EQ (names.size(), expected.size()) << names.joinIntoString (" ").toStdString();

    for (auto& name : expected)
        EXPECT_TRUE (names.contains (name, true)) << name;

    // A folder cannot be replaced by a file.
    EXPECT_FALSE (vellmox::writeTextFileAtomically (temp.folder, "x"));
}

TEST (FileAccessWindows, CopiesKeepTheTimeAndReplaceOnlyWhenAsked)
{
    TempFolder temp;
    const auto source = temp / "source.xml";
    const auto target = temp / "target.xml";
    ASSERT_TRUE (writeFile (source, "source"));
    // Thirty hours back makes the source time clearly unlike a fresh write, so the time check
    // after copying means something.
    ageFile (source, 30);
    ASSERT_TRUE (writeFile (target, "target"));

    // Without replacing, an existing target makes the copy fail and keeps its text.
    EXPECT_FALSE (vellmox::copyRegularFile (source, target, false));
    EXPECT_EQ (target.loadFileAsString(), "target");

    ASSERT_TRUE (vellmox::copyRegularFile (source, target, true));
    EXPECT_EQ (target.loadFileAsString(), "source");
    EXPECT_EQ (target.getLastModificationTime(), source.getLastModificationTime());

    const auto fresh = temp / "fresh.xml";
    ASSERT_TRUE (vellmox::copyRegularFile (source, fresh, false));
    EXPECT_EQ (fresh.loadFileAsString(), "source");
    // The exact listing shows the copies left no temporary entries in the folder.
    EXPECT_EQ (namesIn (temp.folder), (juce::StringArray { "fresh.xml", "source.xml", "target.xml" }));
}

TEST (FileAccessWindows, ListsFoldersAndFilesAndFindsExtensionsIgnoringCase)
{
    TempFolder temp;
    ASSERT_TRUE (writeFile ((temp / "b.txt"), "b"));
    ASSERT_TRUE ((temp / "a").createDirectory());
    ASSERT_TRUE ((temp / "a").getChildFile ("Inner.VST3").createDirectory());
    ASSERT_TRUE (writeFile ((temp / "a").getChildFile ("Inner.VST3").getChildFile ("deeper.vst3"), "x"));
    ASSERT_TRUE (writeFile ((temp / "c.vst3"), "c"));

    const auto entries = vellmox::listDirectory (temp.folder);
    // The listing is not recursive: only a, b.txt and c.vst3, with a first.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].file, temp / "a");
    EXPECT_TRUE (entries[0].isDirectory);
    EXPECT_EQ (entries[1].file, temp / "b.txt");
    EXPECT_TRUE (entries[1].isFile);
    EXPECT_EQ (vellmox::listSubfolders (temp.folder), juce::Array<juce::File> { temp / "a" });

    // A found entry is not searched into; each is listed once however often its folder is named;
    // a folder's entries come before those of its sub-folders.
    juce::FileSearchPath path;
    path.add (temp.folder);
    path.add (temp / "a");
    // Inner.VST3 matches despite its case and is not searched into, so deeper.vst3 is missing;
    // folder a is named twice yet Inner.VST3 appears once, after c.vst3 from the outer folder.
    const auto found = vellmox::findEntriesWithExtension (path, ".vst3");
    EXPECT_EQ (found.joinIntoString ("\n"), (temp / "c.vst3").getFullPathName() + "\n"
                                                 + (temp / "a").getChildFile ("Inner.VST3").getFullPathName());
}

TEST (FileAccessWindows, MovesATreeWithoutReplacingAnything)
{
    TempFolder temp;
    const auto source = temp / "old";
    ASSERT_TRUE (source.getChildFile ("dev").createDirectory());
    ASSERT_TRUE (writeFile (source.getChildFile ("dev").getChildFile ("p.xml"), "p"));

    const auto occupied = temp / "occupied";
    ASSERT_TRUE (writeFile (occupied.getChildFile ("keep.xml"), "keep"));
    // A target folder that already holds something is refused, and the source tree stays where it
    // was.
    EXPECT_FALSE (vellmox::moveEntry (source, occupied));
    EXPECT_TRUE (source.getChildFile ("dev").getChildFile ("p.xml").existsAsFile());

    const auto empty = temp / "empty";
    ASSERT_TRUE (empty.createDirectory());
    // An existing empty folder may be taken over, and afterwards the source is gone.
    ASSERT_TRUE (vellmox::moveEntry (source, empty));
    EXPECT_EQ (empty.getChildFile ("dev").getChildFile ("p.xml").loadFileAsString(), "p");
    EXPECT_FALSE (source.exists());
}
