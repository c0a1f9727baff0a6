#pragma once

// The user's hands on the test's own X connection: pointer moves, left-button clicks and keys
// through XTest, at the framework's logical desktop coordinates. Only for programs with a
// display of their own.
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vellmox::test
{
struct BrowserHands
{
    BrowserHands() : display (XOpenDisplay (nullptr)) {}
    ~BrowserHands() { if (display != nullptr) XCloseDisplay (display); }

    void click (juce::Point<int> logical)
    {
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    void key (KeySym sym, bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, sym), down ? True : False, CurrentTime);
        XSync (display, False);
    }

    void tap (KeySym sym) { key (sym, true); key (sym, false); }

    BrowserHands (const BrowserHands&) = delete;
    BrowserHands& operator= (const BrowserHands&) = delete;

    Display* display;
};
} // namespace vellmox::test
