#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vellmox
{
// The product's own view of the X11 desktop: one private connection to the X server, used on
// the message thread only, for what the framework does not offer: presses anywhere on the
// desktop (XInput 2 raw button events, which grab nothing), the window under the pointer, the
// keyboard's state for every window and the screen's pixels. All coordinates are physical root
// coordinates. Opened on first use; closed at framework shutdown, before the framework removes
// its X error handler.
class DesktopX11 : private juce::Timer,
                   private juce::DeletedAtShutdown
{
public:
    using WindowId = unsigned long; // an X window id; 0 is none

    // The connection, or nullptr when no X display can be opened.
    static DesktopX11* get();

    // Raw presses: the listener receives the X button number (1 left, 2 middle, 3 right, 4 to 7
    // the wheel, 8 and 9 side buttons) of every press on the desktop, in order, from the message
    // loop (events are drained every 10 ms while a listener exists, and by drainEvents).
    using PressListener = std::function<void (int button)>;
    int addPressListener (PressListener listener);
    void removePressListener (int listenerId);
    bool hasRawPresses() const noexcept { return xiOpcode >= 0; }

    // Reads every queued event and hands the presses to the listeners now.
    void drainEvents();

    struct PointerState
    {
        juce::Point<int> position;   // physical root coordinates
        WindowId topLevelUnder = 0;  // the root's child under the pointer; 0 over the bare desktop
        bool leftButtonDown = false;
    };
    PointerState queryPointer();

    // The ancestor of a window that is a direct child of the root (the window itself when it
    // is one); 0 for none or a window that no longer exists.
    WindowId topLevelOf (WindowId window);

    // Whether a key is down now, whichever window has the focus (an X keysym, e.g. XK_Escape).
    bool isKeyDown (unsigned long keysym);

    // The screen's size in physical pixels.
    juce::Rectangle<int> screenBounds();

    // The pixels of a rectangle of the screen as opaque 0xFFRRGGBB values, row by row; cells
    // outside the screen are black (0xFF000000).
    std::vector<std::uint32_t> readPixels (juce::Rectangle<int> area);

private:
    DesktopX11();
    ~DesktopX11() override;
    bool open();
    void timerCallback() override;

    void* display = nullptr; // ::Display*
    WindowId root = 0;
    int xiOpcode = -1;

    struct Listener { int id; PressListener callback; };
    std::vector<Listener> listeners;
    int nextListenerId = 1;

    static DesktopX11* instance;
    static bool openFailed;

    JUCE_DECLARE_NON_COPYABLE (DesktopX11)
};
} // namespace vellmox
