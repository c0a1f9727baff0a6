#pragma once

#include "editor/platform/HostWindowWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct xcb_connection_t;
struct xcb_screen_t;

namespace vellmox
{
// The product's own view of the X11 desktop: one private XCB connection to the X server, used
// on the message thread only, for what the framework does not offer: presses anywhere on the
// desktop (XInput 2 raw button events, which grab nothing), the window under the pointer, the
// keyboard's state for every window, the map state of windows the framework does not own and
// the screen's pixels. Every request is checked: its error (a window destroyed meanwhile, a
// read that the screen cannot serve) comes back here and never reaches the process's X error
// handler, which belongs to the host. Events arrive through the connection's descriptor in the
// framework's event loop (a host's run loop inside a plug-in). Coordinates are physical root
// coordinates of the connection's default screen.
class DesktopX11 : private juce::AsyncUpdater
{
public:
    using WindowId = unsigned long; // an X window id; 0 is none

    // The process's connection: opened on first use, closed at framework shutdown; nullptr when
    // no X display can be opened.
    static DesktopX11* get();

    // A connection of its own to a display (nullptr: the one $DISPLAY names), for a caller that
    // deletes it before the framework shuts down; nullptr when it cannot be opened.
    static std::unique_ptr<DesktopX11> connect (const char* displayName);

    ~DesktopX11() override;

    // Presses: the listener receives the logical button of every press on the desktop (after
    // the user's pointer mapping: 1 the user's left, 2 middle, 3 right, 4 to 7 the wheel, 8 and
    // 9 side buttons), in order, from the event loop as the press arrives; only presses made
    // after the listener was added, even those still unread then. The X server sends raw presses
    // to this connection only while a listener exists.
    using PressListener = std::function<void (int button)>;
    int addPressListener (PressListener listener);
    void removePressListener (int listenerId);
    bool hasRawPresses() const noexcept { return xiOpcode >= 0; }

    // Whether the X server sends raw presses to this connection now (asks the server).
    bool rawPressesSelected();

    // Reads every event that has arrived and handles it now.
    void drainEvents();

    // The descriptor the event loop watches for this connection (a host's run loop calls it by
    // this number); -1 when closed.
    int eventDescriptor() const noexcept { return fd; }
    // Whether a descriptor is the one of an open connection of this kind. Message thread.
    static bool isOwnDescriptor (int descriptor);

    struct PointerState
    {
        bool onThisScreen = false;    // false: on another X screen of the display, or no answer
        juce::Point<int> position;    // physical root coordinates
        WindowId topLevelUnder = 0;   // the root's child under the pointer; 0 over the bare desktop
        WindowId innermostUnder = 0;  // the deepest window under the pointer, when asked for
        bool leftButtonDown = false;  // the logical button 1
    };
    PointerState queryPointer (bool findInnermost = false);

    // The ancestor of a window that is a direct child of the root (the window itself when it
    // is one); 0 for none, the root, or a window that no longer exists.
    WindowId topLevelOf (WindowId window);

    // The window and its ancestors below the root, innermost first; empty for none, the root
    // or a window that no longer exists.
    std::vector<WindowId> ancestryOf (WindowId window);

    // The X input focus as the server gives it: a window, 0 for none or 1 for the pointer's root.
    WindowId inputFocus();
    // Moves the X input focus (to its parent when the window goes); false when refused.
    bool setInputFocus (WindowId window);
    // Sets or removes a window's _NET_WM_USER_TIME, the time of the user's last action in it,
    // which the framework also gives its own focus requests for the window.
    bool setUserTime (WindowId window, std::uint32_t time);
    bool removeUserTime (WindowId window);

    enum class MapState { gone, unmapped, unviewable, viewable };
    // unviewable: mapped, but one of its ancestors is not.
    MapState mapStateOf (WindowId window);

    // Calls back from the event loop whenever the window or one of its ancestors is mapped,
    // unmapped, reparented or destroyed. Returns an id for stopWatching.
    int watchAncestry (WindowId window, std::function<void()> onChange);
    void stopWatching (int watchId);

    // Whether a key is down now, whichever window has the focus (an X keysym, e.g. XK_Escape).
    bool isKeyDown (unsigned long keysym);

    // Places a top-level window directly below one of its siblings, or above every other
    // window when the sibling is 0. False when refused (either window gone, not siblings).
    bool restack (WindowId window, WindowId below);

    // The screen's size in physical pixels, read from the server now; empty without an answer.
    juce::Rectangle<int> screenBounds();

    // The pixels of a rectangle of the screen as opaque 0xFFRRGGBB values, row by row; cells
    // outside the screen are black (0xFF000000). False when nothing could be read: no cell of
    // the rectangle on the screen, a refused read, or a root visual without colour masks.
    bool readPixels (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels);

private:
    DesktopX11() = default;
    bool open (const char* displayName);
    void close();
    bool usable() const noexcept;

    static std::set<int>& ownDescriptors();

    void handleAsyncUpdate() override;
    void dispatchEvents();
    void handleEvent (const void* event); // an xcb_generic_event_t
    void deliverPress (int button, std::uint32_t sequence);
    void collectQueuedEvents();
    void discardQueuedPresses();
    bool selectRawPresses (bool on);

    bool checkRequest (unsigned int sequence);
    template <typename Reply, typename Cookie, typename ReplyFunction>
    std::unique_ptr<Reply, void (*) (void*)> ask (ReplyFunction replyFunction, Cookie cookie);

    void readPointerMapping();
    void readKeyboardMapping();
    int logicalButton (int physical) const noexcept;

    std::uint32_t userTimeAtom();
    void updateStructureSelection();
    void ancestryChanged (WindowId window);

    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr; // the default screen, within the connection's setup
    WindowId root = 0;
    int fd = -1;
    int xiOpcode = -1;
    bool dispatching = false;
    std::deque<void*> queued; // events (malloc'd by xcb) read during a reply wait, not yet handled

    std::uint32_t userTime = 0; // the atom _NET_WM_USER_TIME, once interned

    std::vector<std::uint8_t> pointerMap; // logical button of each physical button, from 1
    int minKeycode = 0, keysymsPerKeycode = 0;
    std::vector<std::uint32_t> keysyms;

    struct Listener { int id; std::uint32_t since; PressListener callback; }; // since: see addPressListener
    std::vector<Listener> listeners;
    int nextListenerId = 1;

    struct Watch { WindowId window; std::vector<WindowId> ancestry; std::function<void()> callback; };
    std::map<int, Watch> watches;
    std::set<WindowId> structureSelected;
    int nextWatchId = 1;

    struct ProcessConnection;

    JUCE_DECLARE_NON_COPYABLE (DesktopX11)
};
} // namespace vellmox
