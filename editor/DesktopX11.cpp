/*
 * Holds one lazily opened X display connection and everything read through it. get creates the
 * object once and remembers a failed open, so later calls return nullptr without trying again.
 * open selects XInput 2 raw button presses on the root window, and keeps the extension's opcode
 * only when that selection succeeds. While any press listener is registered, a 10 ms timer drains
 * the event queue and passes each press's button number to the listeners. The other queries
 * (pointer, top-level ancestor, key state, screen size, pixels) return an empty or zero result
 * when no display is open.
 */
#include "editor/DesktopX11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

namespace vellmox
{
// Set only by get after a successful open and cleared by the destructor.
DesktopX11* DesktopX11::instance = nullptr;
// Latches a failed open so get does not call XOpenDisplay again on every call.
bool DesktopX11::openFailed = false;

namespace
{
::Display* asDisplay (void* d) noexcept { return static_cast<::Display*> (d); }

// Position of the lowest set bit and the width of a colour mask, for converting image pixels.
struct MaskShift
{
    // Example: the mask 0xF800 shifts right past 11 zero bits, then counts 5 set bits, giving
    // shift 11 and bits 5. A zero mask leaves both at 0, and to8Bit then returns 0.
    explicit MaskShift (unsigned long mask)
    {
        if (mask == 0)
            return;
        while ((mask & 1) == 0) { mask >>= 1; ++shift; }
        while ((mask & 1) != 0) { mask >>= 1; ++bits; }
    }

    std::uint32_t to8Bit (unsigned long pixel, unsigned long mask) const noexcept
    {
        if (bits == 0)
            return 0;
        const auto value = (pixel & mask) >> shift;
        // Scales the channel to 0..255 with rounding. For 5 bits the maximum is 31, so a value of
        // 16 gives (16 * 255 + 15) / 31 = 132.
        const auto maximum = (1ul << bits) - 1;
        return (std::uint32_t) ((value * 255 + maximum / 2) / maximum);
    }

    int shift = 0, bits = 0;
};
} // namespace

DesktopX11* DesktopX11::get()
{
    // instance and openFailed are plain statics, so every call must come from the message thread.
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr && ! openFailed)
    {
        auto* created = new DesktopX11();

        if (created->open())
            instance = created;
        else
        {
            openFailed = true;
            delete created;
        }
    }

    return instance;
}

DesktopX11::DesktopX11() = default;

DesktopX11::~DesktopX11()
{
    // The timer is stopped before the display closes, so no drain can run on a closed connection.
    stopTimer();

    if (display != nullptr)
        XCloseDisplay (asDisplay (display));

    // Clearing the static lets a later get open a fresh connection.
    if (instance == this)
        instance = nullptr;
}

bool DesktopX11::open()
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return false;

    display = d;
    root = DefaultRootWindow (d);

    int event = 0, error = 0, opcode = 0;

    // Raw presses are optional. Without XInput 2, or when selecting the events fails, xiOpcode
    // stays -1, hasRawPresses reports false, and open still succeeds.
    if (XQueryExtension (d, "XInputExtension", &opcode, &event, &error))
    {
        int major = 2, minor = 2;

        if (XIQueryVersion (d, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 0)))
        {
            // Raw events selected on the root for all master devices report presses anywhere on
            // the desktop.
            unsigned char maskBits[XIMaskLen (XI_LASTEVENT)] = {};
            XISetMask (maskBits, XI_RawButtonPress);

            XIEventMask mask;
            mask.deviceid = XIAllMasterDevices;
            mask.mask_len = (int) sizeof (maskBits);
            mask.mask = maskBits;

            if (XISelectEvents (d, root, &mask, 1) == Success)
                xiOpcode = opcode;
        }
    }

    // Sends the selection to the server and waits for it, so any error from it arrives now and not
    // during a later drain.
    XSync (d, False);
    return true;
}

int DesktopX11::addPressListener (PressListener listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (listeners.empty())
    {
        drainEvents(); // presses from before the listener existed are not its presses
        startTimer (10);
    }

    // Ids start at 1 and only grow, so an id is never reused, and removing an unknown id erases
    // nothing.
    const auto id = nextListenerId++;
    listeners.push_back ({ id, std::move (listener) });
    return id;
}

void DesktopX11::removePressListener (int listenerId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.erase (std::remove_if (listeners.begin(), listeners.end(),
                                     [listenerId] (const Listener& l) { return l.id == listenerId; }),
                     listeners.end());

    // Events queued while no listener exists are discarded by the drain in addPressListener when
    // the next listener arrives.
    if (listeners.empty())
        stopTimer();
}

void DesktopX11::timerCallback()
{
    drainEvents();
}

void DesktopX11::drainEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* d = asDisplay (display);

    if (d == nullptr)
        return;

    // All presses are read from the queue before any listener runs.
    std::vector<int> presses;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        // Events that are not XInput generic events are read and dropped.
        if (event.type != GenericEvent || event.xcookie.extension != xiOpcode)
            continue;

        // Cookie data must be fetched before use and freed afterwards. For a raw button event,
        // detail is the X button number.
        if (XGetEventData (d, &event.xcookie))
        {
            if (event.xcookie.evtype == XI_RawButtonPress)
                presses.push_back (static_cast<XIRawEvent*> (event.xcookie.data)->detail);

            XFreeEventData (d, &event.xcookie);
        }
    }

    for (auto button : presses)
    {
        // A listener may remove itself or others: call each one only while it is still there.
        std::vector<int> ids;
        for (auto& l : listeners)
            ids.push_back (l.id);

        // A listener added during a callback is not in this snapshot, so it gets only the
        // following presses.
        for (auto id : ids)
        {
            auto it = std::find_if (listeners.begin(), listeners.end(), [id] (const Listener& l) { return l.id == id; });

            if (it != listeners.end())
            {
                auto callback = it->callback; // the listener may be removed while it runs
                if (callback)
                    callback (button);
            }
        }
    }
}

DesktopX11::PointerState DesktopX11::queryPointer()
{
    PointerState state;
    auto* d = asDisplay (display);

    if (d == nullptr)
        return state;

    ::Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;

    // On failure the default state is returned: origin, no window, button up.
    if (XQueryPointer (d, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &buttons))
    {
        state.position = { rootX, rootY };
        state.topLevelUnder = child;
        state.leftButtonDown = (buttons & Button1Mask) != 0;
    }

    return state;
}

DesktopX11::WindowId DesktopX11::topLevelOf (WindowId window)
{
    auto* d = asDisplay (display);

    if (d == nullptr || window == 0)
        return 0;

    auto current = (::Window) window;

    // The walk stops after 64 levels; a deeper chain yields 0.
    for (int depth = 0; depth < 64; ++depth)
    {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        // XQueryTree fails for a window that no longer exists, which yields 0.
        if (! XQueryTree (d, current, &rootReturn, &parent, &children, &count))
            return 0;

        if (children != nullptr)
            XFree (children);

        if (current == root)
            return 0;

        if (parent == root)
            return current;

        current = parent;
    }

    return 0;
}

bool DesktopX11::isKeyDown (unsigned long keysym)
{
    auto* d = asDisplay (display);

    if (d == nullptr)
        return false;

    // The key map is indexed by keycode, so the keysym is first mapped to a keycode. A keysym with
    // no key on the keyboard reports false.
    const auto keycode = XKeysymToKeycode (d, (KeySym) keysym);

    if (keycode == 0)
        return false;

    char keys[32] = {};
    XQueryKeymap (d, keys);
    // Example: keycode 9 is bit 1 of byte 1.
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

juce::Rectangle<int> DesktopX11::screenBounds()
{
    auto* d = asDisplay (display);

    if (d == nullptr)
        return {};

    const auto screen = DefaultScreen (d);
    return { 0, 0, DisplayWidth (d, screen), DisplayHeight (d, screen) };
}

std::vector<std::uint32_t> DesktopX11::readPixels (juce::Rectangle<int> area)
{
    // Every cell starts opaque black, so cells outside the screen, or the whole area when the read
    // fails, stay black. A negative width or height gives an empty vector.
    std::vector<std::uint32_t> pixels ((size_t) juce::jmax (0, area.getWidth()) * (size_t) juce::jmax (0, area.getHeight()),
                                       0xFF000000u);
    auto* d = asDisplay (display);
    const auto visible = area.getIntersection (screenBounds());

    if (d == nullptr || visible.isEmpty())
        return pixels;

    // A read across the screen's edge fails with BadMatch: read only the visible part.
    auto* image = XGetImage (d, root, visible.getX(), visible.getY(), (unsigned) visible.getWidth(),
                             (unsigned) visible.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    const MaskShift red (image->red_mask), green (image->green_mask), blue (image->blue_mask);

    for (int y = 0; y < visible.getHeight(); ++y)
    {
        for (int x = 0; x < visible.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            // Image coordinates are relative to visible, and offsetting by visible's place within
            // area puts them in area's row-major buffer. Example: for an area at x -10 that is 20
            // wide, image column 0 lands in column 10.
            const auto index = (size_t) (visible.getY() - area.getY() + y) * (size_t) area.getWidth()
                             + (size_t) (visible.getX() - area.getX() + x);
            pixels[index] = 0xFF000000u
                          | (red.to8Bit (pixel, image->red_mask) << 16)
                          | (green.to8Bit (pixel, image->green_mask) << 8)
                          | blue.to8Bit (pixel, image->blue_mask);
        }
    }

    XDestroyImage (image);
    return pixels;
}
} // namespace vellmox
