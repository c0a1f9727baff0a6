// The lock between processes on a lock file of our own: against a second holder in this
// process, against another process (Linux: util-linux flock on the same file; Windows: the test
// program again, with LockFileEx), and on entries that are not a regular file where the lock
// file should be.
#include "base/FileLock.h"
#include "tests/common/DiskEntries.h"
#include "tests/common/HangGuard.h"
#include "tests/common/OtherProcessLock.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellmox::test;
using vellmox::InterProcessFileLock;

TEST (FileLocks, OneHolderAtATimeInThisProcessAndAcrossProcesses)
{
    const auto lockFile = makeTempFolder ("locks").getChildFile ("sub/.test.lock");

    {
        const InterProcessFileLock first (lockFile);
        ASSERT_TRUE (first.isHeld());
        EXPECT_TRUE (lockFile.existsAsFile()) << "created with its folder";

        const auto started = juce::Time::getMillisecondCounter();
        const InterProcessFileLock second (lockFile, 200);
        EXPECT_FALSE (second.isHeld());
        EXPECT_GE (juce::Time::getMillisecondCounter() - started, 190u) << "waited for the first holder";

        EXPECT_EQ (tryLockInOtherProcess (lockFile), OtherProcessLock::heldElsewhere);
    }

    EXPECT_EQ (tryLockInOtherProcess (lockFile), OtherProcessLock::taken);

    // A holder that waits gets the lock once the first lets go.
    auto first = std::make_unique<InterProcessFileLock> (lockFile);
    ASSERT_TRUE (first->isHeld());
    juce::Thread::launch ([&first] { juce::Thread::sleep (100); first.reset(); });
    const InterProcessFileLock waiting (lockFile, 5000);
    EXPECT_TRUE (waiting.isHeld());
    EXPECT_TRUE (lockFile.existsAsFile()) << "never removed";
}

TEST (FileLocks, NoLockThroughALinkOrOnWhatIsNoFile)
{
    const auto folder = makeTempFolder ("odd-locks");
    const ScopedRemoval removal (folder);
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("keep"));

    const auto link = folder.getChildFile ("link.lock");
    makeLink (target.getFullPathName(), link);
    const auto dangling = folder.getChildFile ("dangling.lock");
    makeLink (folder.getChildFile ("nowhere").getFullPathName(), dangling);
    const auto directory = folder.getChildFile ("folder.lock");
    ASSERT_TRUE (directory.createDirectory().wasOk());
    const auto pipe = folder.getChildFile ("pipe.lock");
    makePipe (pipe);
    const HangGuard guard ({ pipe });

    std::vector<juce::File> refused { dangling, directory, pipe };

    if (linksToFilesAreSeen())
        refused.push_back (link);

    for (auto& entry : refused)
    {
        SCOPED_TRACE (entry.getFileName());
        const InterProcessFileLock lock (entry, 100);
        EXPECT_FALSE (lock.isHeld());
    }

    EXPECT_EQ (target.loadFileAsString(), "keep");
    EXPECT_FALSE (folder.getChildFile ("nowhere").exists()) << "nothing made where a dangling link points";
}
