// The Windows outside-click hook under Wine: real presses through xdotool against the window it
// watches, a child window of it and another top-level window.
#include "editor/win32/OutsideClickHook.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/win32/WineHands.h"

#include <gtest/gtest.h>

namespace
{
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;
using vellmox::test::xdotool;

// An opaque window of one colour that counts the presses it receives. This shows whether a press
// still reached the window under the pointer.
struct PressCounter : public juce::Component
{
    explicit PressCounter (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    juce::Colour colour;
    int presses = 0;
};

struct HookOnWine : public ::testing::Test
{
    void SetUp() override
    {
        // The watched window spans screen (100..400, 100..300); the other one spans (600..900,
        // 100..300).
        inside.setBounds (100, 100, 300, 200);
        inside.addToDesktop (0);
        inside.setVisible (true);

        // A window of its own inside the watched one (its root is the watched window).
        child.setBounds (20, 20, 80, 60);
        // Passing the watched window's handle makes this a native child window. Its bounds are
        // relative to its parent, so it covers screen (120..200, 120..180).
        child.addToDesktop (0, inside.getWindowHandle());
        child.setVisible (true);

        other.setBounds (600, 100, 300, 200);
        other.addToDesktop (0);
        other.setVisible (true);

        ASSERT_TRUE (runMessageLoopUntil ([this] { return IsWindowVisible ((HWND) inside.getWindowHandle())
                                                       && IsWindowVisible ((HWND) other.getWindowHandle()); }));
        // Gives the windows 200 ms more after they become visible, before any input.
        runMessageLoopFor (200);
    }

    void TearDown() override
    {
        // Runs even when a test has already removed the hook and set it to nullptr.
        removeOutsideClickHook (hook);
        runMessageLoopFor (100);
    }

    void install (juce::Component* window)
    {
        // The callback only counts calls. The test checks how many times it was posted per input.
        hook = installOutsideClickHook (window, [&calls = calls] { ++calls; });
        ASSERT_NE (hook, nullptr);
    }

    // Presses at a point, then lets every posted call run.
    void act (juce::Point<int> p, const juce::String& what)
    {
        // The press waits until Windows reports the pointer at the point, so it never lands where
        // the pointer was before. The 400 ms afterwards lets posted callbacks run.
        ASSERT_TRUE (vellmox::test::moveTo (p));
        ASSERT_TRUE (vellmox::test::pointerReaches (p));
        runMessageLoopFor (100);
        ASSERT_TRUE (xdotool (what));
        runMessageLoopFor (400);
    }

    PressCounter inside { juce::Colour (0xFF305070) }, child { juce::Colour (0xFF70A030) }, other { juce::Colour (0xFFA03050) };
    OutsideClickHook* hook = nullptr;
    int calls = 0;
};

TEST_F (HookOnWine, OnlyLeftAndRightPressesOutsidePostOnce)
{
    install (&inside);
    EXPECT_EQ (getActiveOutsideClickHook(), hook);
    EXPECT_EQ (hook->rootWindow, (void*) inside.getWindowHandle());

    // inInside lies in the watched window but outside its child. inChild lies in the child, and
    // inOther lies in the other window.
    const juce::Point<int> inInside { 300, 250 }, inChild { 150, 150 }, inOther { 750, 200 };

    struct Case { const char* what; juce::Point<int> at; const char* input; int posts; int othersPresses; };
    // Cases run in order and share state. "held, then released" leaves button 1 down, and the next
    // case releases it: the press posts once, and the release posts nothing. A middle press
    // outside reaches the other window but is not counted.
    const Case cases[] = {
        { "left press outside",   inOther,  "click 1",               1, 1 },
        { "right press outside",  inOther,  "click 3",               1, 1 },
        { "left press inside",    inInside, "click 1",               0, 0 },
        { "right press inside",   inInside, "click 3",               0, 0 },
        { "press in a child",     inChild,  "click 1",               0, 0 },
        { "middle press outside", inOther,  "click 2",               0, 1 },
        { "wheel outside",        inOther,  "click 4 click 5",       0, 0 },
        { "move outside",         inOther,  "mousemove 760 210",     0, 0 },
        { "held, then released",  inOther,  "mousedown 1 sleep 0.2", 1, 1 },
        { "the release",          inOther,  "mouseup 1",             0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        calls = 0;
        // Presses accumulate across cases, so each case compares a difference.
        const auto before = other.presses;
        act (c.at, c.input);
        EXPECT_EQ (calls, c.posts);
        // The hook swallows nothing: the press still reaches the window under the pointer.
        EXPECT_EQ (other.presses - before, c.othersPresses);
    }
}

TEST_F (HookOnWine, WithoutAWindowEveryPressCountsAndRemovalEndsIt)
{
    // With no root window, a press inside the windows also counts as outside.
    install (nullptr);
    EXPECT_EQ (hook->rootWindow, nullptr);

    act ({ 300, 250 }, "click 1");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (inside.presses, 1);

    removeOutsideClickHook (hook);
    hook = nullptr;
    EXPECT_EQ (getActiveOutsideClickHook(), nullptr);

    // Once removed, the hook posts nothing, yet the press still reaches the window.
    act ({ 750, 200 }, "click 1");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (other.presses, 1);
}
} // namespace
