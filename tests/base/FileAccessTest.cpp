// Reading, copying and writing files of our own, on real files in the temporary HOME.
#include "base/FileAccess.h"
#include "tests/common/DiskEntries.h"
#include "tests/common/HangGuard.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellmox::test;
using vellmox::FileReadStatus;

namespace
{
// Creates the parent folder first, then writes the text as 8-bit bytes with no byte-order mark;
// the null line-ending argument leaves the line ends as given.
void writeBytes (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// Sets the process's file creation mask for its own lifetime and puts back the mask that
// setCreationMask returned when it was set.
struct ScopedUmask
{
    explicit ScopedUmask (mode_t mask) : previous (setCreationMask (mask)) {}
    ~ScopedUmask() { setCreationMask (previous); }
    mode_t previous;
};

// The file's raw bytes; an empty block gives an empty string without building one from its data
// pointer.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Every kind of entry that can stand where a file is expected.
struct Entry
{
    // The entry's name inside the folder that makeEntries fills.
    const char* name;
    FileReadStatus status;
    // The bytes both readers must deliver, or nullptr where nothing may be read; the checks treat
    // nullptr as empty content.
    const char* content;
};

// "missing" is never made, so it names nothing; a dangling link counts as missing, not as an entry
// of another kind, and the link to the endless device must be refused rather than read.
const Entry entries[] = {
    { "file", FileReadStatus::ok, "content" },
    { "empty file", FileReadStatus::ok, "" },
    { "link to file", FileReadStatus::ok, "content" },
    { "pipe", FileReadStatus::notRegular, nullptr },
    { "link to pipe", FileReadStatus::notRegular, nullptr },
    { "link to dev zero", FileReadStatus::notRegular, nullptr },
    { "dangling link", FileReadStatus::missing, nullptr },
    { "folder", FileReadStatus::notRegular, nullptr },
    { "missing", FileReadStatus::missing, nullptr },
};

// Makes every entry of the table in the folder; returns the pipes.
std::vector<juce::File> makeEntries (const juce::File& folder)
{
    writeBytes (folder.getChildFile ("file"), "content");
    writeBytes (folder.getChildFile ("empty file"), "");
    // A relative target, resolved inside the folder, so the link reaches "file".
    makeLink ("file", folder.getChildFile ("link to file"));
    makePipe (folder.getChildFile ("pipe"));
    makeLink (folder.getChildFile ("pipe").getFullPathName(), folder.getChildFile ("link to pipe"));
    makeLink (endlessDevicePath(), folder.getChildFile ("link to dev zero"));
    makeLink ("gone", folder.getChildFile ("dangling link"));
    EXPECT_TRUE (folder.getChildFile ("folder").createDirectory().wasOk());
    // Only the pipe is returned: opening a FIFO for reading blocks until a writer appears, and the
    // link to it leads to the same pipe.
    return { folder.getChildFile ("pipe") };
}
} // namespace

// Only regular files are read or copied; nothing else blocks or yields bytes.
TEST (FileAccess, ReadsAndCopiesOnlyRegularFiles)
{
    const auto folder = makeTempFolder ("kinds");
    const auto copies = makeTempFolder ("copies");
    const ScopedRemoval cleanup (folder);
    const auto pipes = makeEntries (folder);
    HangGuard guard (pipes);

    for (const auto& e : entries)
    {
        SCOPED_TRACE (e.name);
        const auto file = folder.getChildFile (e.name);

        // 1024 bytes is far above every entry's content, so only the kind of entry decides the
        // status.
        const auto whole = vellmox::readRegularFile (file, 1024);
        EXPECT_EQ (whole.status, e.status);
        EXPECT_EQ (whole.data.toString(), juce::String (e.content == nullptr ? "" : e.content));

        juce::String pieces;
        const auto status = vellmox::readRegularFileInPieces (file, 1024, [&] (const char* data, size_t size)
        {
            pieces += juce::String::fromUTF8 (data, (int) size);
            return true;
        });
        EXPECT_EQ (status, e.status);
        EXPECT_EQ (pieces, juce::String (e.content == nullptr ? "" : e.content));

        // Copies are made without replacing; of the nine entries only file, empty file and link to
        // file read ok, so those three copies are all that the copies folder should end with.
        const auto copy = copies.getChildFile (e.name);
        EXPECT_EQ (vellmox::copyRegularFile (file, copy, false), e.status == FileReadStatus::ok);
        EXPECT_EQ (copy.existsAsFile(), e.status == FileReadStatus::ok);

        if (copy.existsAsFile())
            EXPECT_EQ (copy.loadFileAsString(), juce::String (e.content));
    }

    EXPECT_FALSE (guard.finish());
    // No copy left a temporary file behind.
    EXPECT_EQ (copies.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST (FileAccess, SizeBoundAndPieces)
{
    const auto folder = makeTempFolder ("sizes");
    const auto file = folder.getChildFile ("ten");
    writeBytes (file, "0123456789");

    // The bound is inclusive: the ten-byte file passes at 10 and is too large at 9, and then no
    // data comes back.
    EXPECT_EQ (vellmox::readRegularFile (file, 10).status, FileReadStatus::ok);
    EXPECT_EQ (vellmox::readRegularFile (file, 9).status, FileReadStatus::tooLarge);
    EXPECT_TRUE (vellmox::readRegularFile (file, 9).data.isEmpty());
    bool called = false;
    // A too-large file yields no piece at all, so the callback is never called.
    EXPECT_EQ (vellmox::readRegularFileInPieces (file, 9, [&] (const char*, size_t) { return called = true; }),
               FileReadStatus::tooLarge);
    EXPECT_FALSE (called);

    // 3.5 MB arrive as 1, 2 and 0.5 MB, in order; a consumer that stops makes the read fail.
    const auto big = folder.getChildFile ("big");
    // 3584 KiB, that is 3,670,016 bytes.
    std::string content ((size_t) 3584 * 1024, 'x');
    // The first byte of every 4096-byte block carries a letter cycling from a to z, so pieces out
    // of order or repeated would change the joined text.
    for (size_t i = 0; i < content.size(); i += 4096)
        content[i] = (char) ('a' + (i / 4096) % 26);
    ASSERT_TRUE (big.replaceWithData (content.data(), content.size()));

    std::vector<size_t> sizes;
    std::string joined;
    EXPECT_EQ (vellmox::readRegularFileInPieces (big, content.size(), [&] (const char* data, size_t size)
    {
        sizes.push_back (size);
        joined.append (data, size);
        return true;
    }), FileReadStatus::ok);
    // 1 MiB plus 2 MiB plus 512 KiB make the 3584 KiB of the file.
    EXPECT_EQ (sizes, (std::vector<size_t> { (size_t) 1 << 20, (size_t) 2 << 20, (size_t) 512 * 1024 }));
    EXPECT_TRUE (joined == content);

    int calls = 0;
    // The consumer returns false on its first call (++calls is 1, not above 1), so the read stops
    // after one piece and reports failed.
    EXPECT_EQ (vellmox::readRegularFileInPieces (big, content.size(), [&] (const char*, size_t) { return ++calls > 1; }),
               FileReadStatus::failed);
    EXPECT_EQ (calls, 1);
    // One byte under the file's size is already too large.
    EXPECT_EQ (vellmox::readRegularFileInPieces (big, content.size() - 1, [] (const char*, size_t) { return true; }),
               FileReadStatus::tooLarge);
}

// A copy never replaces a file unless asked, and keeps the source's mode and time.
TEST (FileAccess, CopiesKeepModeAndTimeAndReplaceOnlyWhenAsked)
{
    const auto folder = makeTempFolder ("copy");
    const auto source = folder.getChildFile ("source.xml");
    const auto target = folder.getChildFile ("target.xml");
    writeBytes (source, "new");
    const bool modes = entriesHaveModeBits();
    if (modes)
        setMode (source, 0640);
    // Aged 5000 seconds, so a copy that took the current time instead of the source's would show.
    age (source, 5000);

    writeBytes (target, "newer, of the user's");
    // Without replace, an existing target is left as it is and the copy reports false.
    EXPECT_FALSE (vellmox::copyRegularFile (source, target, false));
    EXPECT_EQ (target.loadFileAsString(), "newer, of the user's");

    EXPECT_TRUE (vellmox::copyRegularFile (source, target, true));
    EXPECT_EQ (target.loadFileAsString(), "new");
    if (modes)
        EXPECT_EQ (modeOf (target), (mode_t) 0640);
    // Times are compared in whole seconds, so finer precision that a file system may not keep does
    // not count.
    EXPECT_EQ (target.getLastModificationTime().toMilliseconds() / 1000,
               source.getLastModificationTime().toMilliseconds() / 1000);

    const auto fresh = folder.getChildFile ("fresh.xml");
    EXPECT_TRUE (vellmox::copyRegularFile (source, fresh, false));
    EXPECT_EQ (fresh.loadFileAsString(), "new");
    if (modes)
        EXPECT_EQ (modeOf (fresh), (mode_t) 0640);
    // source.xml, target.xml and fresh.xml, with no temporary file beside them.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// The bytes are exactly the framework's own writers' bytes.
TEST (FileAccess, WritesTheFrameworksBytes)
{
    const auto folder = makeTempFolder ("bytes");

    // An empty text, bare line ends of all three kinds, and non-ASCII characters with a tab.
    const juce::String texts[] = {
        "",
        "one line",
        "a\nb\r\nc\rd\n\n",
        juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac\tVST3|/p/x.vst3|Name\n"),
    };

    for (auto& text : texts)
    {
        SCOPED_TRACE (text);
        const auto ours = folder.getChildFile ("ours.txt");
        const auto theirs = folder.getChildFile ("theirs.txt");
        ASSERT_TRUE (vellmox::writeTextFileAtomically (ours, text));
        // The framework's writer with its default arguments gives the bytes to match.
        ASSERT_TRUE (theirs.replaceWithText (text));
        EXPECT_EQ (bytesOf (ours), bytesOf (theirs));
    }

    juce::XmlElement root ("Root");
    root.setAttribute ("version", 1);
    root.setAttribute ("text", juce::String::fromUTF8 ("<&\"> \xc3\xa9\tline\nbreak"));
    // A double with many significant digits, so both writers' number formatting must agree.
    root.setAttribute ("number", 0.300000011920929);
    // Thirty children make the document larger than the 500 bytes that the size check below
    // requires.
    for (int i = 0; i < 30; ++i)
        root.createNewChildElement ("Child")->setAttribute ("index", i);
    root.createNewChildElement ("Text")->addTextElement ("some text & more");
    root.createNewChildElement ("Empty");

    const auto ours = folder.getChildFile ("ours.xml");
    const auto theirs = folder.getChildFile ("theirs.xml");
    ASSERT_TRUE (vellmox::writeXmlFileAtomically (ours, root));
    ASSERT_TRUE (root.writeTo (theirs, {}));
    EXPECT_EQ (bytesOf (ours), bytesOf (theirs));
    EXPECT_GT (ours.getSize(), 500);

    // A folder where the file belongs stays as it is; nothing is left behind.
    const auto blocked = folder.getChildFile ("blocked");
    // "blocked" becomes a folder holding a file, standing where the atomic write wants its file.
    ASSERT_TRUE (blocked.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (vellmox::writeFileAtomically (blocked, "x", 1));
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    // ours.txt, theirs.txt, ours.xml, theirs.xml and blocked, with no temporary file left by the
    // failed write.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);
}

// A replaced file keeps its mode; a new one gets what the umask leaves of 0666.
TEST (FileAccess, WritesKeepTheModeOfTheFileTheyReplace)
{
    if (! entriesHaveModeBits())
        GTEST_SKIP() << "no mode bits or umask on this system";

    const auto folder = makeTempFolder ("modes");
    const auto file = folder.getChildFile ("file");

    // A before of 0 means no file exists when the write starts; otherwise the file is first made
    // with that mode.
    struct Case { mode_t umask; mode_t before; mode_t after; };
    // A new file gets 0666 without the mask's bits, so 0666 with 022 cleared is 0644; a replaced
    // file keeps its mode, so 0644 under umask 077 stays 0644 instead of becoming 0600.
    const Case cases[] = {
        { 022, 0, 0644 },     // new file
        { 077, 0, 0600 },
        { 002, 0, 0664 },
        { 022, 0600, 0600 },  // replaced: kept whatever the umask
        { 000, 0600, 0600 },
        { 077, 0644, 0644 },
        { 022, 0755, 0755 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.umask) + " " + std::to_string (c.before));
        file.deleteFile();

        if (c.before != 0)
        {
            writeBytes (file, "old");
            setMode (file, c.before);
        }

        // Set after the old file is made, so the mask only affects the atomic write, and put back
        // at the end of each case.
        ScopedUmask mask (c.umask);
        ASSERT_TRUE (vellmox::writeFileAtomically (file, "new", 3));
        EXPECT_EQ (file.loadFileAsString(), "new");
        EXPECT_EQ (modeOf (file), c.after);
    }
}

// Before each write our own temporary files that are an hour old or more are removed, and
// nothing else.
TEST (FileAccess, WritesRemoveOnlyOurOwnOldTemporaryFiles)
{
    const auto folder = makeTempFolder ("leftovers");
    const ScopedRemoval cleanup (folder);
    const auto other = makeTempFolder ("elsewhere");
    writeBytes (other.getChildFile ("target"), "not ours to remove");

    struct Leftover { const char* name; int ageSeconds; const char* kind; bool removed; };
    // Only names of ".vx" and exactly eight lowercase hex digits, on regular files at least 3600
    // seconds old, count: the one at exactly 3600 goes, the one at 3000 stays.
    const Leftover leftovers[] = {
        { ".vx0123abcd", 3600, "file", true },
        { ".vxdeadbeef", 86400, "file", true },
        { ".vx00000000", 7200, "file", true },
        { ".vx89abcdef", 3000, "file", false },    // young: another instance may be writing it
        { ".vx0123abc", 7200, "file", false },     // seven digits
        { ".vx0123abcde", 7200, "file", false },   // nine
        { ".vx0123abcg", 7200, "file", false },    // not hex
        { ".vxCAFEF00D", 7200, "file", false },    // not the way we name them
        { ".vy0123abcd", 7200, "file", false },
        { "vx0123abcd", 7200, "file", false },
        { "notes.txt", 7200, "file", false },
        { ".vxfeedface", 7200, "link", false },
        { ".vxcafebabe", 7200, "folder", false },
        { ".vx12345678", 7200, "pipe", false },
    };

    for (const auto& l : leftovers)
    {
        const auto file = folder.getChildFile (l.name);
        const juce::String kind (l.kind);

        if (kind == "file")
            writeBytes (file, "left over");
        else if (kind == "link")
            makeLink (other.getChildFile ("target").getFullPathName(), file);
        else if (kind == "folder")
            ASSERT_TRUE (file.createDirectory().wasOk());
        else
            makePipe (file);

        age (file, l.ageSeconds);
    }

    // The link's target is as old as a leftover: where a link looks like its target, it must
    // still not count as one.
    age (other.getChildFile ("target"), 7200);
    // Writing one file is what triggers the removal of the leftovers in its folder.
    ASSERT_TRUE (vellmox::writeTextFileAtomically (folder.getChildFile ("written.txt"), "x"));

    for (const auto& l : leftovers)
        EXPECT_EQ (! entryExists (folder.getChildFile (l.name)), l.removed) << l.name;

    // The link is kept, and its target elsewhere keeps its content.
    EXPECT_EQ (other.getChildFile ("target").loadFileAsString(), "not ours to remove");
    EXPECT_EQ (folder.getChildFile ("written.txt").loadFileAsString(), "x");
}
