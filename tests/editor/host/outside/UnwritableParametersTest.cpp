// A die pressed in the editor writes nothing a hosted plug-in marks read-only or hidden, and its
// status line counts only what it wrote. ZamDelay (DPF) has hidden "Buffer Size", "Sample Rate"
// and "Current Program" parameters and a read-only "Delaytime"; they stay listed as rows.
#include "tests/common/OutsidePlugins.h"
#include "tests/editor/host/EditorInHost.h"

#include <algorithm>

#if defined (__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

namespace vellmox::test
{
namespace
{
TEST (EditorInAHostsWindow, WithEveryRealParameterLockedTheDieSaysItMutatedNone)
{
    HostWindow host (10, 10, 1200, 800);
    ASSERT_TRUE (host.isValid()) << host.error();
   #if defined (__SANITIZE_ADDRESS__)
    // ZamDelay's editor leaves a few small blocks behind in a library that is unloaded before the
    // leak check, where they cannot be told apart from the project's: what this thread allocates
    // here is not checked.
    __lsan::ScopedDisabler outsideEditorAllocations;
   #endif
    const auto bundle = systemPlugin ("ZamDelay");
    keepMapped (bundle);
    VellmoxProcessor processor;
    {
        VellmoxProcessor source;
        source.hostedDescription = describeBundle (bundle);
        source.hasHostedPlugin = true;
        juce::MemoryBlock block;
        source.getStateInformation (block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    auto* instance = processor.pluginSlot.instance.get();
    ASSERT_NE (instance, nullptr);

    EditorInHost open (processor, host);
    ASSERT_TRUE (open.opened);
    auto& main = open.main();

    const juce::StringArray untouchable { "Buffer Size", "Sample Rate", "Current Program", "Delaytime" };
    std::vector<int> real, listedUntouchable;
    std::vector<float> untouchableBefore;

    for (auto* row : main.lockList.rows)
    {
        auto* parameter = instance->getParameters()[row->parameterIndex];

        if (untouchable.contains (parameter->getName (256)))
        {
            listedUntouchable.push_back (row->parameterIndex);
            untouchableBefore.push_back (parameter->getValue());
        }
        else
        {
            real.push_back (row->parameterIndex);
        }
    }

    ASSERT_EQ (listedUntouchable.size(), (size_t) untouchable.size()) << "not all of them are listed";
    ASSERT_FALSE (real.empty());

    // Those whose names protect them (Bypass, gains...) stay too.
    int unprotected = 0;

    for (auto index : real)
    {
        const auto name = instance->getParameters()[index]->getName (256).toLowerCase();
        unprotected += std::none_of (MutationEngine::protectedParameterWords.begin(), MutationEngine::protectedParameterWords.end(),
                                     [&] (const juce::String& word) { return name.contains (word); }) ? 1 : 0;
    }

    ASSERT_GT (unprotected, 0);

    struct Case
    {
        const char* locks;
        bool lockReal;
    };

    for (const auto& c : { Case { "nothing locked", false }, Case { "every real parameter locked", true } })
    {
        SCOPED_TRACE (c.locks);
        main.lockList.setLockedIndices (c.lockReal ? real : std::vector<int>());

        for (int roll = 0; roll < 10; ++roll)
        {
            main.statusLabel.setText ({}, juce::dontSendNotification);
            ASSERT_TRUE (open.press (main.dieButton));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return main.statusLabel.getText().startsWith ("Mutated"); }));

            const auto expected = "Mutated " + juce::String (c.lockReal ? 0 : unprotected) + " parameters";
            EXPECT_EQ (main.statusLabel.getText(), expected);
        }

        for (size_t i = 0; i < listedUntouchable.size(); ++i)
            EXPECT_EQ (instance->getParameters()[listedUntouchable[i]]->getValue(), untouchableBefore[i])
                << instance->getParameters()[listedUntouchable[i]]->getName (256) << " was written";
    }

    EXPECT_EQ (main.lockList.getLockedIndices(), std::set<int> (real.begin(), real.end()));
}
} // namespace
} // namespace vellmox::test
