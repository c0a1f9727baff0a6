#pragma once

// The test's own X connection, standing for the user's hands: pointer moves, button presses
// and keys through XTest, and the root window's fill. Only for programs with their own display.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vellmox::test
{
struct XTestHands
{
    XTestHands() : display (XOpenDisplay (nullptr)) {}
    ~XTestHands() { if (display != nullptr) XCloseDisplay (display); }

    void moveTo (int x, int y) { XTestFakeMotionEvent (display, -1, x, y, CurrentTime); XSync (display, False); }
    void button (bool down, unsigned int b = 1) { XTestFakeButtonEvent (display, b, down, CurrentTime); XSync (display, False); }
    void click (int x, int y) { moveTo (x, y); button (true); button (false); }
    void key (KeySym sym, bool down) { XTestFakeKeyEvent (display, XKeysymToKeycode (display, sym), down, CurrentTime); XSync (display, False); }

    void fillRoot (unsigned long rgb)
    {
        const auto root = DefaultRootWindow (display);
        XSetWindowBackground (display, root, rgb);
        XClearWindow (display, root);
        XSync (display, False);
    }

    XTestHands (const XTestHands&) = delete;
    XTestHands& operator= (const XTestHands&) = delete;

    Display* display;
};
} // namespace vellmox::test
