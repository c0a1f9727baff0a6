// The other process is the test program itself, run again with only the probe below, which
// tries the lock with LockFileEx as the lock's Windows half takes it (the first byte, exclusive).
#include "tests/common/OtherProcessLock.h"
#include "library/ChildProcess.h"
#include "tests/common/TestPlatform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace
{
constexpr const char* probeVariable = "VELLMOX_LOCK_PROBE_FILE";
} // namespace

// Run only as the other process; prints what it got.
TEST (DISABLED_OtherProcessLockProbe, TryLock)
{
    wchar_t path[4096] {};
    ASSERT_GT (::GetEnvironmentVariableW (L"VELLMOX_LOCK_PROBE_FILE", path, 4096), 0u);
    const auto file = ::CreateFileW (path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE (file, INVALID_HANDLE_VALUE);
    OVERLAPPED where {};
    const bool taken = ::LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != FALSE;
    const auto error = ::GetLastError();
    std::printf ("lock probe: %s\n", taken ? "taken" : error == ERROR_LOCK_VIOLATION ? "held elsewhere" : "failed");
    std::fflush (stdout);
    ::CloseHandle (file);
}

namespace vellmox::test
{
OtherProcessLock tryLockInOtherProcess (const juce::File& lockFile)
{
    platform::setEnvironment (probeVariable, lockFile.getFullPathName().toRawUTF8());
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    ScannerChildProcess child;
    const bool started = child.start ({ self, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=DISABLED_OtherProcessLockProbe.TryLock" });
    const auto output = started ? child.readAllProcessOutput (60000) : juce::String();
    platform::unsetEnvironment (probeVariable);

    if (child.getExitCode() != 0)
        return OtherProcessLock::notTried;

    return output.contains ("lock probe: taken") ? OtherProcessLock::taken
         : output.contains ("lock probe: held elsewhere") ? OtherProcessLock::heldElsewhere
                                                          : OtherProcessLock::notTried;
}
} // namespace vellmox::test
