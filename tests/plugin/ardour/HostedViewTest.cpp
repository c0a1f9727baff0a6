// The product module in a host of the tests' own that drives its view from its own run loop and
// sizes its window as Ardour does (see RawHost.h), with plug-ins hosted inside the module.
#include "editor/MainComponent.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/plugin/ardour/RawHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace vellmox::rawhost;
using vellmox::test::describeUserFixture;
using vellmox::test::productBundle;

// The fixture's window colour for a value of its "Delay" parameter.
int64_t pixelFor (double value)
{
    return (int64_t) (std::clamp (value, 0.0, 1.0) * 0xFFFFFF + 0.5);
}

// The product's state with the given fixture hosted, or with nothing hosted.
juce::MemoryBlock stateHosting (const juce::String& fixture)
{
    VellmoxProcessor source;

    if (fixture.isNotEmpty())
    {
        source.hostedDescription = describeUserFixture (fixture);
        source.hasHostedPlugin = true;
    }

    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

class HostedRunLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        ASSERT_NE (module.factory(), nullptr) << module.error();
        ASSERT_TRUE (effect.isValid());
    }

    Module module { productBundle().getFullPathName().toStdString() };
    HostApplication host;
    ComponentHandler handler;
    Effect effect { module, host, handler };
    PollRunLoop loop;
};

// VxExposeView draws only from its descriptor's handler, and its own timer's round trip leaves
// each Expose in XCB's queue; the second load also replaces a hosted editor that was there.
TEST_F (HostedRunLoop, TheHostedEditorDrawsAndFollowsTheDieWithoutInput)
{
    ViewWindow window (effect.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
    ASSERT_TRUE (window.isAttached());
    loop.onHostTurn = [&window] { window.hostTurn(); };
    loop.runFor (200);

    for (const auto* name : { "VxTimerView", "VxExposeView" })
    {
        SCOPED_TRACE (name);
        const auto state = stateHosting (name);
        ASSERT_TRUE (effect.setState (state.getData(), state.getSize()));

        const auto content = MainComponent::contentSizeFor (400, 300);
        xcb_window_t fixture = 0;
        ASSERT_TRUE (loop.runUntil ([&]
        {
            fixture = window.window().findChildNamed (name);
            return fixture != 0 && window.viewSize() == std::make_pair (content.x, content.y);
        }, 20000)) << "the hosted editor was not embedded";

        // Until its first drawing the new window shows what lay there before.
        EXPECT_TRUE (loop.runUntil ([&] { return window.window().pixelOf (fixture, 200, 150) == pixelFor (0.5); }, 5000))
            << "the hosted editor never drew; its pixel is " << window.window().pixelOf (fixture, 200, 150);

        // A press on the die, far from the hosted editor's window: no X input reaches that window.
        const auto die = MainLayout::compute (content.x, content.y, 400, 300, 8).die.getCentre();
        const auto [rootX, rootY] = window.window().toRoot (window.window().id(), die.x, die.y);
        window.window().click (rootX, rootY);

        EXPECT_TRUE (loop.runUntil ([&]
        {
            const auto pixel = window.window().pixelOf (fixture, 200, 150);
            return pixel >= 0 && pixel != pixelFor (0.5);
        }, 5000)) << "the mutated value was never drawn";
    }

    loop.onHostTurn = nullptr;
}

// A question box over the browser is destroyed outside the handler of the framework's X socket,
// and the destruction waits for the server: the Expose of the browser under it arrives with that
// reply and waits in Xlib's queue, not on the socket, while the host's loop sleeps until a socket
// is readable. The browser must draw that area again without any further input. Whether anything
// else reaches the socket soon after is up to the server's timing: a few rounds.
void expectTheBrowserDrawsWhereQuestionBoxesClosed (Steinberg::Vst::IEditController& controller, PollRunLoop& loop)
{
    ViewWindow window (controller.createView (Steinberg::Vst::ViewType::kEditor), loop);
    ASSERT_TRUE (window.isAttached());
    loop.onHostTurn = [&window] { window.hostTurn(); };
    loop.runFor (300);
    auto& host = window.window();

    const auto load = MainLayout::compute (960, 540, 0, 0, 8).load.getCentre();
    const auto [loadX, loadY] = host.toRoot (host.id(), load.x, load.y);
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (host.connection())).data;

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        // "Load FX" with an empty library shows the browser and asks for the permission to scan.
        host.click (loadX, loadY);
        xcb_window_t browser = 0, question = 0;
        ASSERT_TRUE (loop.runUntil ([&]
        {
            browser = host.findAnywhereNamed ("Load Plugin");
            question = host.findAnywhereNamed ("Allow Plugin Scan");
            return browser != 0 && question != 0;
        }, 10000)) << "no browser and permission question";
        loop.runFor (500);

        // The box lies over the browser, which it hides entirely there.
        const auto box = host.rootBounds (question);
        const auto under = host.rootBounds (browser);
        ASSERT_TRUE (box[0] >= under[0] && box[1] >= under[1] && box[0] + box[2] <= under[0] + under[2]
                     && box[1] + box[3] <= under[1] + under[3]) << "the question box does not lie over the browser";
        const auto boxPixels = host.pixelsOf (screen->root, box[0], box[1], box[2], box[3]);
        ASSERT_FALSE (boxPixels.empty());

        // Escape answers "Cancel"; the box goes a loop turn later.
        host.pressKey (0xff1b);
        ASSERT_TRUE (loop.runUntil ([&] { return host.findAnywhereNamed ("Allow Plugin Scan") == 0; }, 5000))
            << "the question box stayed";

        ASSERT_TRUE (loop.runUntil ([&] { return host.pixelsOf (screen->root, box[0], box[1], box[2], box[3]) != boxPixels; }, 2000))
            << "the browser never drew where the box was: the box's pixels are still on the screen";
    }

    loop.onHostTurn = nullptr;
}

TEST_F (HostedRunLoop, TheBrowserDrawsAgainWhereAQuestionBoxClosedWithoutFurtherInput)
{
    expectTheBrowserDrawsWhereQuestionBoxesClosed (*effect.editController(), loop);
}

// The last instance gone, the framework closes its display and opens a new one for the next.
TEST (HostedRunLoopRestart, AfterTheFrameworkRestartsTheBrowserStillDrawsWhereAQuestionBoxClosed)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    Module module { productBundle().getFullPathName().toStdString() };
    ASSERT_NE (module.factory(), nullptr) << module.error();
    HostApplication host;
    ComponentHandler handler;
    PollRunLoop loop;

    {
        Effect first { module, host, handler };
        ASSERT_TRUE (first.isValid());
        ViewWindow window (first.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
        ASSERT_TRUE (window.isAttached());
        loop.onHostTurn = [&window] { window.hostTurn(); };
        loop.runFor (300);
        loop.onHostTurn = nullptr;
    }

    loop.runFor (100);
    Effect second { module, host, handler };
    ASSERT_TRUE (second.isValid());
    expectTheBrowserDrawsWhereQuestionBoxesClosed (*second.editController(), loop);
}

// The window opens on the empty editor, and Ardour decides then, once, whether it can be resized:
// only a window made fixed follows a smaller request as it follows a larger one.
TEST_F (HostedRunLoop, TheWindowShrinksToASmallerHostedEditorAndGrowsWithALargerOne)
{
    ViewWindow window (effect.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
    ASSERT_TRUE (window.isAttached());
    loop.onHostTurn = [&window] { window.hostTurn(); };
    ASSERT_EQ (window.windowSize(), std::make_pair (960, 540));

    const auto state = stateHosting ("VxTestEffect");
    ASSERT_TRUE (effect.setState (state.getData(), state.getSize()));

    const auto content = MainComponent::contentSizeFor (320, 200);
    const std::pair<int, int> small { content.x, content.y };
    // The view keeps the content size: it is not handed the old window size back.
    EXPECT_TRUE (loop.runUntil ([&]
    {
        return window.windowSize() == small && window.window().size() == small && window.viewSize() == small;
    }, 20000)) << "the window is " << window.windowSize().first << " x " << window.windowSize().second
               << ", the view " << window.viewSize().first << " x " << window.viewSize().second;

    // A larger hosted editor: the window grows with it.
    const auto larger = stateHosting ("VxTimerView");
    ASSERT_TRUE (effect.setState (larger.getData(), larger.getSize()));
    const auto grown = MainComponent::contentSizeFor (400, 300);
    const std::pair<int, int> big { grown.x, grown.y };
    EXPECT_TRUE (loop.runUntil ([&] { return window.windowSize() == big && window.viewSize() == big; }, 20000))
        << "the window is " << window.windowSize().first << " x " << window.windowSize().second;
}

// Some hosts destroy the window they gave the view before they detach the view: the module's
// windows inside it go with it, and whatever the framework still asks about them must never reach
// the host's X error handler (the test main fails the run on any X error that reaches it).
TEST_F (HostedRunLoop, AHostThatDestroysItsWindowBeforeDetachingTheViewSeesNoXError)
{
    const auto state = stateHosting ("VxTimerView");
    ASSERT_TRUE (effect.setState (state.getData(), state.getSize()));

    {
        ViewWindow window (effect.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
        ASSERT_TRUE (window.isAttached());
        loop.onHostTurn = [&window] { window.hostTurn(); };
        ASSERT_TRUE (loop.runUntil ([&] { return window.window().findChildNamed ("VxTimerView") != 0; }, 20000))
            << "the hosted editor was not embedded";

        window.window().destroy();
        loop.runFor (300);
        loop.onHostTurn = nullptr;
    }

    loop.runFor (300);
}
} // namespace
