// The private X11 connection against a real X server: raw presses sent through XTest, the
// window under the pointer (also while windows go), the keyboard's state, the screen's pixels
// while the screen changes size, and the user's button mapping.
#include "editor/x11/DesktopX11.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"

namespace
{
using vellmox::DesktopX11;

// Presses of any button at the pointer's place.
void press (vellmox::test::XTestHands& hands, unsigned int b) { hands.button (true, b); hands.button (false, b); }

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

    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return seen.size() >= 3; }, 3000));
    EXPECT_EQ (seen, (std::vector<int> { 1, 3, 2 }));

    desktop->removePressListener (id);
    press (hands, 1);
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
    selfId = desktop->addPressListener ([&] (int) { ++calls; desktop->removePressListener (selfId); });
    const auto other = desktop->addPressListener ([&] (int) { ++otherCalls; });

    press (hands, 1);
    press (hands, 1);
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

    const auto handle = (DesktopX11::WindowId) window.getPeer()->getNativeHandle();
    EXPECT_EQ (desktop->topLevelOf (handle), handle);
    EXPECT_EQ (desktop->topLevelOf (0), 0u);

    const auto centre = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getScreenBounds().getCentre());
    hands.moveTo (centre.x, centre.y);
    auto state = desktop->queryPointer();
    EXPECT_EQ (state.position, centre);
    EXPECT_EQ (state.topLevelUnder, handle);
    EXPECT_FALSE (state.leftButtonDown);

    hands.button (true);
    EXPECT_TRUE (desktop->queryPointer().leftButtonDown);
    hands.button (false);

    hands.moveTo (1200, 1000);
    EXPECT_EQ (desktop->queryPointer().topLevelUnder, 0u); // the bare desktop
    desktop->drainEvents();
}

// Between uses nothing is selected, so nothing queues for this connection in the X server.
TEST (DesktopX11, RawPressesAreSelectedOnlyWhileAListenerExists)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);
    EXPECT_FALSE (desktop->rawPressesSelected());

    // Presses while nobody listens never reach a later listener.
    hands.moveTo (5, 5);
    press (hands, 1);
    press (hands, 3);

    std::vector<int> seen;
    const auto first = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });
    const auto second = desktop->addPressListener ([] (int) {});
    EXPECT_TRUE (desktop->rawPressesSelected());

    desktop->removePressListener (first);
    EXPECT_TRUE (desktop->rawPressesSelected());
    desktop->removePressListener (second);
    EXPECT_FALSE (desktop->rawPressesSelected());
    vellmox::test::runMessageLoopFor (30);
    EXPECT_TRUE (seen.empty());

    // The same again: selected for the new listener, which sees only its own presses.
    const auto third = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });
    EXPECT_TRUE (desktop->rawPressesSelected());
    press (hands, 2);
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! seen.empty(); }, 3000));
    EXPECT_EQ (seen, std::vector<int> { 2 });
    desktop->removePressListener (third);
    EXPECT_FALSE (desktop->rawPressesSelected());
}

// While one listener keeps presses selected, a press made before a second listener was added is
// still unread when it arrives: it is the first listener's alone (the click that opens the preset
// browser adds the browser's hook, and its own press must not reach that hook).
TEST (DesktopX11, ANewListenerHearsOnlyPressesMadeAfterIt)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    std::vector<int> first, second;
    const auto earlier = desktop->addPressListener ([&first] (int button) { first.push_back (button); });
    hands.moveTo (5, 5);
    press (hands, 3); // made, and not read yet
    const auto later = desktop->addPressListener ([&second] (int button) { second.push_back (button); });
    press (hands, 1);

    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return first.size() >= 2 && ! second.empty(); }, 3000));
    vellmox::test::runMessageLoopFor (30);
    EXPECT_EQ (first, (std::vector<int> { 3, 1 }));
    EXPECT_EQ (second, std::vector<int> { 1 });
    desktop->removePressListener (later);
    desktop->removePressListener (earlier);
}

// A press read while the connection waits for a reply never makes the descriptor readable
// again: it still reaches the listener, with nothing else arriving after it.
TEST (DesktopX11, PressesReadDuringAReplyWaitStillArrive)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    std::vector<int> seen;
    const auto id = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });
    hands.moveTo (5, 5);
    press (hands, 3);
    EXPECT_TRUE (desktop->queryPointer().onThisScreen); // its reply comes after the press
    EXPECT_TRUE (seen.empty());

    EXPECT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! seen.empty(); }, 3000));
    EXPECT_EQ (seen, std::vector<int> { 3 });
    desktop->removePressListener (id);
}

// Windows of another program go at any moment: between the pointer's query and the walk to
// the top-level, and between two steps of the walk down. Each is an answer, never an X error.
TEST (DesktopX11, WindowsDestroyedBetweenQueryAndWalk)
{
    vellmox::test::XTestHands hands;
    vellmox::test::XcbTestConnection x;
    ASSERT_TRUE (x.isOpen());
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    const auto top = x.createWindow ({ 600, 500, 200, 150 }, 0x336699);
    const auto middle = x.createWindow ({ 10, 10, 150, 100 }, 0x663399, top);
    const auto inner = x.createWindow ({ 10, 10, 100, 60 }, 0x996633, middle);
    ASSERT_NE (inner, (xcb_window_t) XCB_WINDOW_NONE);

    hands.moveTo (640, 540);
    const auto state = desktop->queryPointer (true);
    EXPECT_TRUE (state.onThisScreen);
    EXPECT_EQ (state.topLevelUnder, top);
    EXPECT_EQ (state.innermostUnder, inner);
    EXPECT_EQ (desktop->topLevelOf (inner), top);
    EXPECT_EQ (desktop->mapStateOf (inner), DesktopX11::MapState::viewable);

    ASSERT_TRUE (x.destroyWindow (middle)); // the inner window goes with it
    EXPECT_EQ (desktop->topLevelOf (inner), 0u);
    EXPECT_EQ (desktop->topLevelOf (middle), 0u);
    EXPECT_EQ (desktop->mapStateOf (inner), DesktopX11::MapState::gone);
    EXPECT_EQ (desktop->queryPointer (true).innermostUnder, top);

    ASSERT_TRUE (x.destroyWindow (top));
    EXPECT_EQ (desktop->topLevelOf (top), 0u);
    const auto bare = desktop->queryPointer (true);
    EXPECT_EQ (bare.topLevelUnder, 0u);
    EXPECT_EQ (bare.innermostUnder, 0u);
    desktop->drainEvents();
}

// A left-handed mapping (`xmodmap -e "pointer = 3 2 1"`): raw presses carry the physical
// button, listeners get the logical one, as the held-button state has it.
TEST (DesktopX11, PressesAndHeldButtonsFollowTheButtonMapping)
{
    vellmox::test::XTestHands hands;
    vellmox::test::XcbTestConnection x;
    ASSERT_TRUE (x.isOpen());
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    vellmox::test::LeftHandedPointer leftHanded (x);
    ASSERT_TRUE (leftHanded.active);

    std::vector<int> seen;
    const auto id = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });
    hands.moveTo (5, 5);

    hands.button (true, 3); // the user's left
    EXPECT_TRUE (desktop->queryPointer().leftButtonDown);
    hands.button (false, 3);
    hands.button (true, 1); // the user's right
    EXPECT_FALSE (desktop->queryPointer().leftButtonDown);
    hands.button (false, 1);
    press (hands, 2);

    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return seen.size() >= 3; }, 3000));
    EXPECT_EQ (seen, (std::vector<int> { 1, 3, 2 }));
    desktop->removePressListener (id);
}

TEST (DesktopX11, KeyboardStateForAnyWindow)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    EXPECT_FALSE (desktop->isKeyDown (XK_Escape));
    hands.key (XK_Escape, true);
    EXPECT_TRUE (desktop->isKeyDown (XK_Escape));
    hands.key (XK_Escape, false);
    EXPECT_FALSE (desktop->isKeyDown (XK_Escape));
}

// Checks a read against a root filled with one colour: that colour on the screen, black off it.
void expectFilledRead (DesktopX11& desktop, juce::Rectangle<int> area, juce::Rectangle<int> screen, std::uint32_t fill,
                       bool readable, int insideCount)
{
    std::vector<std::uint32_t> pixels;
    EXPECT_EQ (desktop.readPixels (area, pixels), readable) << area.toString();
    ASSERT_EQ (pixels.size(), (size_t) (area.getWidth() * area.getHeight()));
    int inside = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = pixels[(size_t) (y * area.getWidth() + x)];
            const bool onScreen = screen.contains (area.getX() + x, area.getY() + y);
            EXPECT_EQ (p, onScreen ? fill : 0xFF000000u) << area.toString() << " " << x << "," << y;
            inside += onScreen ? 1 : 0;
        }

    EXPECT_EQ (inside, insideCount) << area.toString();
}

TEST (DesktopX11, PixelsAcrossTheScreensEdgeAreBlackOutside)
{
    vellmox::test::XTestHands hands;
    auto* desktop = DesktopX11::get();
    ASSERT_NE (desktop, nullptr);

    hands.fillRoot (0x123456);

    const auto screen = desktop->screenBounds();
    EXPECT_EQ (screen, juce::Rectangle<int> (0, 0, 1280, 1024));

    struct Case { juce::Rectangle<int> area; bool readable; int insideCount; };
    for (const auto& c : { Case { { -7, -7, 15, 15 }, true, 64 }, Case { { 1273, 1017, 15, 15 }, true, 49 },
                           Case { { 500, 500, 15, 15 }, true, 225 }, Case { { 2000, 10, 3, 3 }, false, 0 } })
        expectFilledRead (*desktop, c.area, screen, 0xFF123456u, c.readable, c.insideCount);
}

// The screen's size is read at each capture: a read near the old edge after the screen shrank
// is clipped to the new one, and after it grew the new part reads as it is, not black.
TEST (DesktopX11, ScreenResizedBetweenTwoCaptures)
{
    vellmox::test::XTestHands hands;
    vellmox::test::XcbTestConnection x;
    ASSERT_TRUE (x.isOpen());
    hands.fillRoot (0x123456);

    struct Restore { vellmox::test::XcbTestConnection& x; ~Restore() { x.setScreenSize (1280, 1024); } } restore { x };

    const juce::Rectangle<int> big (0, 0, 1280, 1024), small (0, 0, 1024, 768);
    const juce::Rectangle<int> nearOldEdge (1273, 1017, 15, 15), nearNewEdge (1017, 761, 15, 15), beyondNewEdge (1100, 900, 15, 15);

    // Opened on the big screen, which then shrinks.
    {
        auto desktop = DesktopX11::connect (nullptr);
        ASSERT_NE (desktop, nullptr);
        expectFilledRead (*desktop, nearOldEdge, big, 0xFF123456u, true, 49);

        ASSERT_TRUE (x.setScreenSize (small.getWidth(), small.getHeight()));
        EXPECT_EQ (desktop->screenBounds(), small);
        expectFilledRead (*desktop, nearOldEdge, small, 0xFF123456u, false, 0);
        expectFilledRead (*desktop, nearNewEdge, small, 0xFF123456u, true, 49);
    }

    // Opened on the small screen, which then grows.
    {
        auto desktop = DesktopX11::connect (nullptr);
        ASSERT_NE (desktop, nullptr);
        expectFilledRead (*desktop, beyondNewEdge, small, 0xFF123456u, false, 0);

        ASSERT_TRUE (x.setScreenSize (big.getWidth(), big.getHeight()));
        hands.fillRoot (0x123456);
        EXPECT_EQ (desktop->screenBounds(), big);
        expectFilledRead (*desktop, beyondNewEdge, big, 0xFF123456u, true, 225);
        expectFilledRead (*desktop, nearOldEdge, big, 0xFF123456u, true, 49);
    }
}
} // namespace
