// The lock between processes on a lock file of our own: against a second holder in this
// process, against another process (util-linux flock on the same file), and on entries that
// are not a regular file where the lock file should be.
#include "base/FileLock.h"
#include "library/ChildProcess.h"
#include "tests/common/HangGuard.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellmox::test;
using vellmox::InterProcessFileLock;

namespace
{
// Whether another process can take the lock at once: flock(1) exits 1 when it cannot.
int otherProcessTakes (const juce::File& lockFile)
{
    ScannerChildProcess child;

    if (! child.start ({ "/usr/bin/flock", "-n", "-E", "7", lockFile.getFullPathName(), "/bin/true" }))
        return -1;

    child.readAllProcessOutput (10000);
    return child.getExitCode();
}
} // namespace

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

        EXPECT_EQ (otherProcessTakes (lockFile), 7);
    }

    EXPECT_EQ (otherProcessTakes (lockFile), 0);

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
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("keep"));

    const auto link = folder.getChildFile ("link.lock");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const auto dangling = folder.getChildFile ("dangling.lock");
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (dangling, true));
    const auto directory = folder.getChildFile ("folder.lock");
    ASSERT_TRUE (directory.createDirectory().wasOk());
    const auto pipe = folder.getChildFile ("pipe.lock");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const ScopedRemoval removePipe (pipe);
    const HangGuard guard ({ pipe });

    for (auto& entry : { link, dangling, directory, pipe })
    {
        SCOPED_TRACE (entry.getFileName());
        const InterProcessFileLock lock (entry, 100);
        EXPECT_FALSE (lock.isHeld());
    }

    EXPECT_EQ (target.loadFileAsString(), "keep");
    EXPECT_FALSE (folder.getChildFile ("nowhere").exists()) << "nothing made where a dangling link points";
}
