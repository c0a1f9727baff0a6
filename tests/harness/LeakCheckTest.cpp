// The leak check at the end of a test program reads the thread-local blocks of every live
// thread, those of loaded modules included, and must read each where it is.
#include "library/ChildProcess.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>

// Run only by the case below, in a program of its own whose allocator reuses a freed block at
// once: the module's block for the main thread starts 16 bytes past a page boundary.
TEST (DISABLED_LeakCheck, ThreadLocalBlockRightAfterAPageBoundary)
{
    const auto module = juce::File (VELLMOX_FIXTURE_DIR).getChildFile ("harness/VxThreadLocal.so");
    // Never unloaded: nothing below depends on a module going away.
    void* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    auto* slotOf = (int* (*)()) ::dlsym (handle, "vxThreadLocalSlot");
    ASSERT_NE (slotOf, nullptr);

    // A block of the size of the module's data, 16 bytes past a page boundary, freed last: the
    // next allocation of that size on this thread, the C library's for the module, takes it.
    std::vector<void*> held;
    held.reserve (1 << 16);
    void* target = nullptr;

    while (target == nullptr && held.size() < held.capacity())
    {
        auto* block = std::malloc (sizeof (int));

        if ((std::uintptr_t) block % 4096 == 16)
            target = block;
        else
            held.push_back (block);
    }

    ASSERT_NE (target, nullptr);
    std::free (target);
    int* slot = slotOf();

    for (auto* block : held)
        std::free (block);

    ASSERT_EQ ((void*) slot, target) << "the module's thread-local block is the one freed last";
    *slot = 1;
}

TEST (LeakCheck, ReadsAThreadLocalBlockRightAfterAPageBoundary)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ScannerChildProcess child;
    ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0\" exec \"$1\" "
                                                 "--gtest_also_run_disabled_tests --gtest_filter='DISABLED_LeakCheck.*' 2>&1",
                                "sh", self }));
    const auto output = child.readAllProcessOutput (120000);
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
    EXPECT_FALSE (output.contains ("Tracer caught signal")) << output;
    EXPECT_EQ (child.getExitCode(), 0) << output;
}
