// The framework's hosting run loop on Linux: a hosted editor's descriptors are handled through
// it, and the host may delete the editor and its plug-in from a callback of the same loop turn.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

using namespace vellmox::test;

namespace
{
struct Pipe
{
    Pipe()
    {
        EXPECT_EQ (::pipe (ends), 0);
        const char byte = 1;
        EXPECT_EQ (::write (ends[1], &byte, 1), 1);
    }

    ~Pipe()
    {
        ::close (ends[0]);
        ::close (ends[1]);
    }

    int ends[2] { -1, -1 };
};
} // namespace

// The host's descriptor is ready in the same turn as the plug-in's and comes first (a lower
// number): its callback deletes the editor and the instance, the last users of the run loop
// that registered the plug-in's descriptor; that descriptor's callback must not run afterwards.
TEST (HostedRunLoop, EditorAndPluginDeletedByAnEarlierCallbackOfTheSameTurn)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        Pipe host;
        auto instance = createFixture ("VxReadyDescriptor");
        ASSERT_NE (instance, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (100);

        bool deleted = false;
        juce::LinuxEventLoop::registerFdCallback (host.ends[0], [&] (int)
        {
            if (std::exchange (deleted, true))
                return;

            editor.reset();
            instance.reset();
        });

        EXPECT_TRUE (runMessageLoopUntil ([&] { return deleted; }, 5000));
        runMessageLoopFor (20);
        juce::LinuxEventLoop::unregisterFdCallback (host.ends[0]);
    }
}
