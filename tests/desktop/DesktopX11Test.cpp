// The private X11 connection against a real X server: raw presses sent through XTest, the
// window under the pointer, the keyboard's state and the screen's pixels.
#include "editor/DesktopX11.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"

namespace
{
using vellmox::DesktopX11;

// Presses of any button at the pointer's place.
void press (vellmox::test::XTestHands& hands, unsigned int b) { hands.button (true, b); hands.button (false, b); }

// The three buttons are pressed in the order 1, 3, 2 and must come back in that order, not sorted;
// a press after removal must leave the count at three.
TEST (DesktopX11, RawPressesReachListenersInOrderAndStopAfterRemoval)
{
    vellmox::test::XTestHands hands;
    ASSERT_NE (hands.display, nullptr);
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);
    ASSERT_TRUE (desktop->hasRawPresses());

    std::vector<int> seen;
    const auto id = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });

    hands.moveTo (5, 5);
    for (auto b : { 1u, 3u, 2u })
        press (hands, b);

    // The presses are only seen once the message loop runs, so the test waits up to 3000 ms for
    // all three.
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return seen.size() >= 3; }, 3000));
    EXPECT_EQ (seen, (std::vector<int> { 1, 3, 2 }));

    desktop->removePressListener (id);
    press (hands, 1);
    // The loop run and drainEvents give the late press its chance to be handled, so an unchanged
    // count shows the removed listener was skipped.
    vellmox::test::runMessageLoopFor (50);
    desktop->drainEvents();
    EXPECT_EQ (seen.size(), 3u);
}

TEST (DesktopX11, ListenerRemovingItselfDuringDispatch)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    int calls = 0, otherCalls = 0, selfId = 0;
    // selfId is captured by reference, so the lambda sees the id that addPressListener returns
    // after the lambda was made.
    selfId = desktop->addPressListener ([&] (int) { ++calls; desktop->removePressListener (selfId); });
    const auto other = desktop->addPressListener ([&] (int) { ++otherCalls; });

    press (hands, 1);
    press (hands, 1);
    // Waiting for the other listener's second call shows both presses were dispatched; the
    // self-removing listener must have seen only the first.
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return otherCalls >= 2; }, 3000));
    EXPECT_EQ (calls, 1);
    desktop->removePressListener (other);
}

TEST (DesktopX11, WindowUnderPointerAndItsTopLevel)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    juce::Component window;
    window.setOpaque (true);
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::Component child;
    window.addAndMakeVisible (child);
    child.setBounds (10, 10, 50, 50);
    vellmox::test::runMessageLoopFor (100);

    // A top-level window is its own top level, and window id 0 maps to 0.
    const auto handle = (DesktopX11::WindowId) window.getPeer()->getNativeHandle();
    EXPECT_EQ (desktop->topLevelOf (handle), handle);
    EXPECT_EQ (desktop->topLevelOf (0), 0u);

    // The window's logical centre is converted to physical pixels before the pointer is moved
    // there and compared with queryPointer's position.
    const auto centre = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getScreenBounds().getCentre());
    hands.moveTo (centre.x, centre.y);
    auto state = desktop->queryPointer();
    EXPECT_EQ (state.position, centre);
    EXPECT_EQ (state.topLevelUnder, handle);
    EXPECT_FALSE (state.leftButtonDown);

    // The button state is read straight after the XTest press, with no message loop run in
    // between.
    hands.button (true);
    EXPECT_TRUE (desktop->queryPointer().leftButtonDown);
    hands.button (false);

    hands.moveTo (1200, 1000);
    EXPECT_EQ (desktop->queryPointer().topLevelUnder, 0u); // the bare desktop
    desktop->drainEvents();
}

TEST (DesktopX11, KeyboardStateForAnyWindow)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    EXPECT_FALSE (desktop->isKeyDown (XK_Escape));
    // Escape is released again so the check below sees it up.
    hands.key (XK_Escape, true);
    EXPECT_TRUE (desktop->isKeyDown (XK_Escape));
    hands.key (XK_Escape, false);
    EXPECT_FALSE (desktop->isKeyDown (XK_Escape));
}

TEST (DesktopX11, PixelsAcrossTheScreensEdgeAreBlackOutside)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    // One fill colour for the whole root makes every on-screen pixel predictable.
    hands.fillRoot (0x123456);

    const auto screen = desktop->screenBounds();
    EXPECT_EQ (screen, juce::Rectangle<int> (0, 0, 1280, 1024));

    struct Case { juce::Rectangle<int> area; int insideCount; };
    // The first area spans -7..7, of which 0..7 is on screen: 8 × 8 = 64; the second spans
    // 1273..1287 by 1017..1031, leaving 7 × 7 = 49 inside; the third lies wholly inside, 15 × 15 =
    // 225; the fourth starts past the right edge, so none.
    for (const auto& c : { Case { { -7, -7, 15, 15 }, 64 }, Case { { 1273, 1017, 15, 15 }, 49 },
                           Case { { 500, 500, 15, 15 }, 225 }, Case { { 2000, 10, 3, 3 }, 0 } })
    {
        const auto pixels = desktop->readPixels (c.area);
        ASSERT_EQ (pixels.size(), (size_t) (c.area.getWidth() * c.area.getHeight()));
        int inside = 0;
        for (int y = 0; y < c.area.getHeight(); ++y)
            for (int x = 0; x < c.area.getWidth(); ++x)
            {
                const auto p = pixels[(size_t) (y * c.area.getWidth() + x)];
                const bool onScreen = screen.contains (c.area.getX() + x, c.area.getY() + y);
                // Off-screen pixels are not dropped but read as opaque black, and on-screen ones
                // as the fill colour with full alpha.
                EXPECT_EQ (p, onScreen ? 0xFF123456u : 0xFF000000u) << c.area.toString() << " " << x << "," << y;
                inside += onScreen ? 1 : 0;
            }
        EXPECT_EQ (inside, c.insideCount) << c.area.toString();
    }
}
} // namespace
