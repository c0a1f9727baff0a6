// Telling versions of a file apart: real files under the temporary HOME, replaced and rewritten
// as instances of the product replace and rewrite their shared files.
#include "base/FileAccess.h"
#include "base/FileStamp.h"
#include "tests/common/DiskEntries.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vellmox::test;
using vellmox::readFileStamp;

namespace
{
void setModified (const juce::File& file, std::int64_t seconds, long nanoseconds) { setTimes (file, seconds, nanoseconds); }
} // namespace

TEST (FileStamps, EveryRewriteIsSeenEvenAtTheSameSizeAndSecond)
{
    const auto folder = makeTempFolder ("stamps");
    const auto file = folder.getChildFile ("shared.xml");
    const std::int64_t second = 1700000000;

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool seen;
    };

    const Case cases[] = {
        { "nothing done", [] {}, false },
        { "read only", [&] { file.loadFileAsString(); }, false },
        { "rewritten in place, same size, same second, other nanosecond",
          [&] { ASSERT_TRUE (file.replaceWithText ("<b/>")); setModified (file, second, 123456999); }, true },
        { "replaced by rename, same size, same time to the nanosecond",
          [&] { ASSERT_TRUE (vellmox::writeTextFileAtomically (file, "<c/>")); setModified (file, second, 123456789); }, true },
        { "grown, time put back", [&] { ASSERT_TRUE (file.replaceWithText ("<a></a>")); setModified (file, second, 123456789); }, true },
        { "removed", [&] { ASSERT_TRUE (file.deleteFile()); }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithText ("<a/>"));
        setModified (file, second, 123456789);
        const auto before = readFileStamp (file);
        const auto millisecondsBefore = file.getLastModificationTime().toMilliseconds();
        ASSERT_TRUE (before.exists);

        c.change();
        const auto after = readFileStamp (file);
        EXPECT_EQ (after != before, c.seen);

        // The framework's millisecond time tells none of these apart.
        if (file.exists())
            EXPECT_EQ (file.getLastModificationTime().toMilliseconds(), millisecondsBefore);
    }

    // One step of the finest time the system keeps (Windows: 100 ns) is seen, as one unit of
    // the stamp's time.
    ASSERT_TRUE (file.replaceWithText ("<a/>"));
    setModified (file, second, 123456700);
    const auto before = readFileStamp (file);
    setModified (file, second, 123456700 + fileTimeStepNs());
    const auto after = readFileStamp (file);
    EXPECT_NE (after, before);
    EXPECT_EQ (after.modified - before.modified, 1);

    const auto missing = readFileStamp (folder.getChildFile ("none"));
    EXPECT_FALSE (missing.exists);
    EXPECT_EQ (missing, readFileStamp (folder.getChildFile ("none either")));
}
