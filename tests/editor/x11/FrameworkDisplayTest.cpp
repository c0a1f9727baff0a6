// The framework's own X connection asks about windows of other clients that vanish at any moment.
// With the product's protection such an error is dropped on that connection; the test main fails
// the run on any X error that reaches the process's handler, as a host's handler would end it.
#include "editor/x11/FrameworkDisplay.h"
#include "tests/common/TestSupport.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include "tests/common/XcbTestSupport.h"

namespace
{
// The window of another client (a hosted plug-in's editor, say) gone while the framework's
// window embeds it: the framework reads its attributes, reparents and maps it.
TEST (FrameworkDisplay, AnotherClientsWindowThatVanishedNeverReachesTheProcessHandler)
{
    vellmox::test::XcbTestConnection otherClient;
    ASSERT_TRUE (otherClient.isOpen());
    vellmox::protectFrameworkDisplay();
    const auto droppedBefore = vellmox::frameworkDisplayErrorsDropped();

    // The other client stays connected, so that no one else is given its window numbers.
    const auto gone = otherClient.createWindow ({ 10, 10, 100, 80 }, 0x224466);
    ASSERT_TRUE (otherClient.destroyWindow (gone));

    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    {
        juce::XEmbedComponent embedded ((unsigned long) gone, false, false);
        embedded.setBounds (0, 0, 100, 80);
        window.addAndMakeVisible (embedded);
        vellmox::test::runMessageLoopFor (100);
        window.removeChildComponent (&embedded);
    }
    vellmox::test::runMessageLoopFor (30);
    window.removeFromDesktop();

    EXPECT_GT (vellmox::frameworkDisplayErrorsDropped(), droppedBefore);
}
} // namespace
