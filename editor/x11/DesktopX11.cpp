/*
 * Wraps one XCB connection to the desktop: it reads pointer and key state, samples screen pixels,
 * passes XInput 2 raw button presses to listeners, watches window ancestries through structure
 * events, and sets input focus, user time and stacking order. DesktopX11::get opens a single
 * process-wide connection on its first call from the message thread and keeps it in a
 * DeletedAtShutdown holder; a failed open is never retried. Events come in through the
 * connection's descriptor on the Linux event loop, or are gathered by ask and checkRequest while
 * they wait for replies and then dispatched asynchronously, so handleEvent never runs reentrantly.
 * HostWindowWatcher builds on the ancestry watches to report when its component's native window
 * becomes hidden.
 */
#include "editor/x11/DesktopX11.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>

namespace vellmox
{
namespace
{
// Caps the walks down the tree in queryPointer and up the tree in ancestryOf at 64 steps each.
constexpr int maximumTreeDepth = 64;

xcb_window_t asWindow (DesktopX11::WindowId window) noexcept { return (xcb_window_t) window; }

// Position of the lowest set bit and the width of a colour mask, for converting image pixels.
struct MaskShift
{
    explicit MaskShift (std::uint32_t m) : mask (m)
    {
        if (m == 0)
            return;
        // Counts the trailing zero bits as shift and the run of ones above them as bits: a mask of
        // 0xF800 gives shift 11 and bits 5.
        while ((m & 1) == 0) { m >>= 1; ++shift; }
        while ((m & 1) != 0) { m >>= 1; ++bits; }
    }

    std::uint32_t to8Bit (std::uint32_t pixel) const noexcept
    {
        const auto value = (std::uint64_t) ((pixel & mask) >> shift);
        const auto maximum = (std::uint64_t (1) << bits) - 1;
        // Scales the channel to 0..255 with rounding: with 5 bits the maximum is 31, so 16 gives
        // (16*255+15)/31 = 132, and 31 gives 255.
        return (std::uint32_t) ((value * 255 + maximum / 2) / maximum);
    }

    std::uint32_t mask;
    int shift = 0, bits = 0;
};

// How the root's pixels are laid out in a ZPixmap image of the screen, and how they turn into
// colours; valid only for a true-colour (or direct-colour) root visual with colour masks.
struct PixelLayout
{
    bool valid = false;
    int bitsPerPixel = 0, scanlinePad = 0, depth = 0;
    bool mostSignificantFirst = false;
    std::uint32_t red = 0, green = 0, blue = 0;

    static PixelLayout of (xcb_connection_t* connection, const xcb_screen_t& screen)
    {
        PixelLayout layout;
        const auto* setup = xcb_get_setup (connection);
        layout.depth = screen.root_depth;
        layout.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

        // Takes the bits per pixel and scanline pad from the pixmap format whose depth equals the
        // root's depth.
        for (auto f = xcb_setup_pixmap_formats_iterator (setup); f.rem > 0; xcb_format_next (&f))
            if (f.data->depth == screen.root_depth)
            {
                layout.bitsPerPixel = f.data->bits_per_pixel;
                layout.scanlinePad = f.data->scanline_pad;
            }

        // Masks come only from the root visual, and only when it is TrueColor or DirectColor; any
        // other class leaves them zero, which makes the layout invalid.
        for (auto d = xcb_screen_allowed_depths_iterator (&screen); d.rem > 0; xcb_depth_next (&d))
            for (auto v = xcb_depth_visuals_iterator (d.data); v.rem > 0; xcb_visualtype_next (&v))
                if (v.data->visual_id == screen.root_visual
                    && (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR))
                {
                    layout.red = v.data->red_mask;
                    layout.green = v.data->green_mask;
                    layout.blue = v.data->blue_mask;
                }

        const auto bppKnown = layout.bitsPerPixel == 8 || layout.bitsPerPixel == 16
                           || layout.bitsPerPixel == 24 || layout.bitsPerPixel == 32;
        // Only whole-byte pixel sizes are accepted, because pixelAt reads bitsPerPixel / 8 bytes
        // per pixel.
        layout.valid = bppKnown && layout.scanlinePad > 0 && layout.red != 0 && layout.green != 0 && layout.blue != 0;
        return layout;
    }

    std::uint32_t pixelAt (const std::uint8_t* row, int x) const noexcept
    {
        const auto bytes = bitsPerPixel / 8;
        const auto* p = row + (size_t) x * (size_t) bytes;
        std::uint32_t value = 0;

        // Bytes go from lowest to highest for LSB-first images and in reverse for MSB-first: the
        // 24-bit bytes 11 22 33 read 0x332211 LSB-first and 0x112233 MSB-first.
        for (int i = 0; i < bytes; ++i)
            value |= (std::uint32_t) p[mostSignificantFirst ? bytes - 1 - i : i] << (8 * i);

        return value;
    }

    size_t stride (int width) const noexcept
    {
        const auto bits = (size_t) width * (size_t) bitsPerPixel;
        const auto pad = (size_t) scanlinePad;
        // Rounds the row's bits up to a multiple of the pad, then converts to bytes: 10 pixels at
        // 24 bits with a 32-bit pad give 240 bits, rounded up to 256, which is 32 bytes.
        return (bits + pad - 1) / pad * pad / 8;
    }
};

const xcb_screen_t* screenOf (xcb_connection_t* connection, int number)
{
    auto it = xcb_setup_roots_iterator (xcb_get_setup (connection));

    // Steps to the screen with the given number; a list that is too short yields null.
    for (int i = 0; i < number && it.rem > 0; ++i)
        xcb_screen_next (&it);

    return it.rem > 0 ? it.data : nullptr;
}

} // namespace

//==============================================================================
struct DesktopX11::ProcessConnection : public juce::DeletedAtShutdown
{
    ~ProcessConnection() override
    {
        // The connection closes first and the static pointer is then cleared; tried stays set, so
        // get returns null from then on and never reopens.
        desktop.reset();

        if (instance == this)
            instance = nullptr;
    }

    std::unique_ptr<DesktopX11> desktop;

    static ProcessConnection* instance;
    static bool tried; // opened once already, or failed to open: never again in this process
};

DesktopX11::ProcessConnection* DesktopX11::ProcessConnection::instance = nullptr;
bool DesktopX11::ProcessConnection::tried = false;

DesktopX11* DesktopX11::get()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (ProcessConnection::instance == nullptr && ! ProcessConnection::tried)
    {
        // Set before the attempt, so a failed connect is not repeated on later calls.
        ProcessConnection::tried = true;

        // A null display name makes xcb_connect use the DISPLAY environment variable.
        if (auto desktop = connect (nullptr))
        {
            ProcessConnection::instance = new ProcessConnection();
            ProcessConnection::instance->desktop = std::move (desktop);
        }
    }

    return ProcessConnection::instance != nullptr ? ProcessConnection::instance->desktop.get() : nullptr;
}

std::unique_ptr<DesktopX11> DesktopX11::connect (const char* displayName)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::unique_ptr<DesktopX11> desktop (new DesktopX11());

    if (! desktop->open (displayName))
        return {};

    return desktop;
}

DesktopX11::~DesktopX11()
{
    // No queued dispatch may reach handleAsyncUpdate once the connection has closed.
    cancelPendingUpdate();
    close();
}

bool DesktopX11::usable() const noexcept
{
    return connection != nullptr && xcb_connection_has_error (connection) == 0;
}

bool DesktopX11::open (const char* displayName)
{
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, so the error is checked and the
    // object is freed with xcb_disconnect.
    connection = xcb_connect (displayName, &screenNumber);

    const auto* defaultScreen = xcb_connection_has_error (connection) == 0 ? screenOf (connection, screenNumber) : nullptr;

    if (defaultScreen == nullptr)
    {
        xcb_disconnect (connection);
        connection = nullptr;
        return false;
    }

    screen = defaultScreen;
    root = defaultScreen->root;

    // Raw presses need XInput 2: only a server answering with version 2 or later sets xiOpcode,
    // which the press functions test before they use it.
    if (const auto* extension = xcb_get_extension_data (connection, &xcb_input_id); extension != nullptr && extension->present)
    {
        const auto version = ask<xcb_input_xi_query_version_reply_t> (xcb_input_xi_query_version_reply,
                                                                      xcb_input_xi_query_version (connection, 2, 2));

        if (version != nullptr && version->major_version >= 2)
            xiOpcode = extension->major_opcode;
    }

    // Both mappings are read again on each MappingNotify, so logicalButton and isKeyDown follow
    // remaps.
    readPointerMapping();
    readKeyboardMapping();

    fd = xcb_get_file_descriptor (connection);
    // The descriptor goes into a process-wide set that isOwnDescriptor checks; from now on the
    // event loop calls dispatchEvents whenever the descriptor is readable.
    ownDescriptors().insert (fd);
    juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { dispatchEvents(); });
    return true;
}

std::set<int>& DesktopX11::ownDescriptors()
{
    // One set shared by every connection in the process.
    static std::set<int> descriptors;
    return descriptors;
}

bool DesktopX11::isOwnDescriptor (int descriptor)
{
    return ownDescriptors().count (descriptor) != 0;
}

void DesktopX11::close()
{
    // Each step checks whether it is still needed, so close can run after dispatchEvents has
    // already dropped the descriptor, or more than once.
    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        ownDescriptors().erase (fd);
        fd = -1;
    }

    for (auto* event : queued)
        std::free (event);

    queued.clear();

    if (connection != nullptr)
    {
        xcb_disconnect (connection);
        connection = nullptr;
    }
}

//==============================================================================
bool DesktopX11::checkRequest (unsigned int sequence)
{
    if (! usable())
        return false;

    // Blocks until the server has handled the checked request; a null error means it was accepted,
    // and any events read during the wait are kept by collectQueuedEvents.
    auto* error = xcb_request_check (connection, xcb_void_cookie_t { sequence });
    const auto ok = error == nullptr;
    std::free (error);
    collectQueuedEvents();
    return ok;
}

template <typename Reply, typename Cookie, typename ReplyFunction>
std::unique_ptr<Reply, void (*) (void*)> DesktopX11::ask (ReplyFunction replyFunction, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    // The caller has already sent the request with its cookie; a broken connection or an error
    // reply gives a null result, and the error is dropped.
    auto* reply = usable() ? replyFunction (connection, cookie, &error) : nullptr;
    std::free (error);
    collectQueuedEvents();
    // The reply is released with std::free, the way XCB allocates it.
    return { reply, std::free };
}

// Events read while waiting for a reply never make the descriptor readable again: keep them,
// and handle them from the message loop unless a dispatch is running already.
void DesktopX11::collectQueuedEvents()
{
    if (connection == nullptr)
        return;

    while (auto* event = xcb_poll_for_queued_event (connection))
        queued.push_back (event);

    // A running dispatch empties queued in its own loop, so it needs no further async update.
    if (! queued.empty() && ! dispatching)
        triggerAsyncUpdate();
}

void DesktopX11::handleAsyncUpdate()
{
    dispatchEvents();
}

void DesktopX11::drainEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    dispatchEvents();
}

void DesktopX11::dispatchEvents()
{
    // Stops reentry: a handler that calls drainEvents, or an async update arriving mid-dispatch,
    // returns at once.
    if (dispatching || connection == nullptr)
        return;

    {
        // The setter puts dispatching back to false when the block ends, even if a handler throws.
        const juce::ScopedValueSetter<bool> scope (dispatching, true);

        for (;;)
        {
            xcb_generic_event_t* event = nullptr;

            // Events collected during earlier waits were read first, so they are handled before
            // anything newly polled.
            if (! queued.empty())
            {
                event = static_cast<xcb_generic_event_t*> (queued.front());
                queued.pop_front();
            }
            else if (usable())
            {
                event = xcb_poll_for_event (connection);
            }

            if (event == nullptr)
                break;

            handleEvent (event);
            // Every event is freed here after handling, whether it came from queued or was polled.
            std::free (event);
        }
    }

    // A broken connection leaves its descriptor readable for ever.
    if (! usable() && fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        ownDescriptors().erase (fd);
        fd = -1;
    }
}

void DesktopX11::handleEvent (const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*> (raw);

    // Masking with 0x7f drops the bit that marks events sent through SendEvent, so those are
    // handled like server events.
    switch (event->response_type & 0x7f)
    {
        case XCB_GE_GENERIC:
        {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*> (event);

            if (xiOpcode >= 0 && generic->extension == xiOpcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
            {
                const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*> (event);
                // The physical button goes through the pointer mapping, and the press's 32-bit
                // full sequence is checked against each listener's starting number.
                deliverPress (logicalButton ((int) press->detail), press->full_sequence);
            }

            break;
        }

        case XCB_MAPPING_NOTIFY:
        {
            const auto request = reinterpret_cast<const xcb_mapping_notify_event_t*> (event)->request;

            if (request == XCB_MAPPING_POINTER)
                readPointerMapping();
            else if (request == XCB_MAPPING_KEYBOARD)
                readKeyboardMapping();

            break;
        }

        // A change to any watched window or to one of its ancestors recomputes the watches
        // concerned.
        case XCB_MAP_NOTIFY:     ancestryChanged (reinterpret_cast<const xcb_map_notify_event_t*> (event)->window); break;
        case XCB_UNMAP_NOTIFY:   ancestryChanged (reinterpret_cast<const xcb_unmap_notify_event_t*> (event)->window); break;
        case XCB_REPARENT_NOTIFY: ancestryChanged (reinterpret_cast<const xcb_reparent_notify_event_t*> (event)->window); break;
        case XCB_DESTROY_NOTIFY: ancestryChanged (reinterpret_cast<const xcb_destroy_notify_event_t*> (event)->window); break;

        default:
            break; // errors of requests are all checked where they are made
    }
}

//==============================================================================
int DesktopX11::addPressListener (PressListener listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (listeners.empty())
        selectRawPresses (true);

    // An event carries the number of the last request the server had processed when it made the
    // event. Presses made before this round trip happened before the listener existed (the
    // press of the very click that adds it among them, still unread while another listener
    // keeps presses selected): the listener hears only presses stamped with its number or later.
    std::uint32_t since = 0;

    if (usable())
    {
        const auto cookie = xcb_get_input_focus (connection);
        since = cookie.sequence;
        // Only the round trip matters; the reply is awaited and discarded.
        ask<xcb_get_input_focus_reply_t> (xcb_get_input_focus_reply, cookie);
    }

    // Ids count up from nextListenerId and are never reused while this object lives.
    const auto id = nextListenerId++;
    listeners.push_back ({ id, since, std::move (listener) });
    return id;
}

void DesktopX11::removePressListener (int listenerId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto before = listeners.size();
    listeners.erase (std::remove_if (listeners.begin(), listeners.end(),
                                     [listenerId] (const Listener& l) { return l.id == listenerId; }),
                     listeners.end());

    // Presses are deselected only when the last listener leaves, and presses still queued are
    // dropped along with them.
    if (before > 0 && listeners.empty())
    {
        selectRawPresses (false);
        discardQueuedPresses();
    }
}

bool DesktopX11::selectRawPresses (bool on)
{
    if (xiOpcode < 0 || ! usable())
        return false;

    // An XIEventMask header followed by one 32-bit word of mask bits; mask_len counts those words,
    // and an all-zero word deselects.
    struct
    {
        xcb_input_event_mask_t header;
        std::uint32_t bits;
    } mask {};

    // Selects on every master device, so a press from any pointer counts.
    mask.header.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.header.mask_len = 1;
    mask.bits = on ? (std::uint32_t) XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0u;

    return checkRequest (xcb_input_xi_select_events_checked (connection, asWindow (root), 1, &mask.header).sequence);
}

// After the deselection's round trip every press sent before it has been read.
void DesktopX11::discardQueuedPresses()
{
    collectQueuedEvents();

    queued.erase (std::remove_if (queued.begin(), queued.end(), [this] (void* queuedEvent)
    {
        const auto* event = static_cast<const xcb_generic_event_t*> (queuedEvent);
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*> (event);
        // Only raw-press events of this extension are dropped; other queued events stay for
        // dispatch.
        const auto isPress = (event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == xiOpcode
                          && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;

        // erase drops only the pointers, so the removed events are freed here.
        if (isPress)
            std::free (queuedEvent);

        return isPress;
    }), queued.end());
}

bool DesktopX11::rawPressesSelected()
{
    if (xiOpcode < 0)
        return false;

    // Asks which XInput events this client has selected on the root and looks for the raw press
    // bit in the first word of each mask.
    const auto reply = ask<xcb_input_xi_get_selected_events_reply_t> (xcb_input_xi_get_selected_events_reply,
                                                                      xcb_input_xi_get_selected_events (connection, asWindow (root)));

    if (reply == nullptr)
        return false;

    for (auto it = xcb_input_xi_get_selected_events_masks_iterator (reply.get()); it.rem > 0; xcb_input_event_mask_next (&it))
        if (it.data->mask_len > 0 && (xcb_input_event_mask_mask (it.data)[0] & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) != 0)
            return true;

    return false;
}

void DesktopX11::deliverPress (int button, std::uint32_t sequence)
{
    // A listener may add or remove listeners: call each one only while it is still there.
    std::vector<int> ids;
    for (auto& l : listeners)
        if ((std::int32_t) (sequence - l.since) >= 0)
            ids.push_back (l.id);

    for (auto id : ids)
    {
        // Each id is looked up again, because an earlier callback may have removed it.
        auto it = std::find_if (listeners.begin(), listeners.end(), [id] (const Listener& l) { return l.id == id; });

        if (it != listeners.end())
        {
            auto callback = it->callback; // the listener may be removed while it runs
            if (callback)
                callback (button);
        }
    }
}

void DesktopX11::readPointerMapping()
{
    const auto reply = ask<xcb_get_pointer_mapping_reply_t> (xcb_get_pointer_mapping_reply, xcb_get_pointer_mapping (connection));

    if (reply == nullptr)
        return;

    const auto* map = xcb_get_pointer_mapping_map (reply.get());
    // pointerMap[i] holds the logical button for physical button i + 1.
    pointerMap.assign (map, map + xcb_get_pointer_mapping_map_length (reply.get()));
}

int DesktopX11::logicalButton (int physical) const noexcept
{
    // Buttons outside the map pass through unchanged; with the map {3, 2, 1}, physical 1 is
    // logical 3.
    if (physical >= 1 && physical <= (int) pointerMap.size())
        return pointerMap[(size_t) physical - 1];

    return physical;
}

void DesktopX11::readKeyboardMapping()
{
    const auto* setup = xcb_get_setup (connection);
    // X keycodes lie in 8..255, so the count always fits in the byte the request takes.
    const auto count = setup->max_keycode - setup->min_keycode + 1;
    const auto reply = ask<xcb_get_keyboard_mapping_reply_t> (xcb_get_keyboard_mapping_reply,
                                                              xcb_get_keyboard_mapping (connection, setup->min_keycode, (std::uint8_t) count));

    if (reply == nullptr)
        return;

    const auto* symbols = xcb_get_keyboard_mapping_keysyms (reply.get());
    // keysymsPerKeycode entries per keycode, in keycode order starting at minKeycode.
    keysyms.assign (symbols, symbols + xcb_get_keyboard_mapping_keysyms_length (reply.get()));
    minKeycode = setup->min_keycode;
    keysymsPerKeycode = reply->keysyms_per_keycode;
}

//==============================================================================
DesktopX11::PointerState DesktopX11::queryPointer (bool findInnermost)
{
    PointerState state;
    const auto reply = ask<xcb_query_pointer_reply_t> (xcb_query_pointer_reply, xcb_query_pointer (connection, asWindow (root)));

    // A failed query, or a pointer on another screen, returns the state as first constructed;
    // onThisScreen is set only below.
    if (reply == nullptr || ! reply->same_screen)
        return state;

    state.onThisScreen = true;
    state.position = { reply->root_x, reply->root_y };
    // The root's child that holds the pointer, or none when the pointer is over the bare root.
    state.topLevelUnder = reply->child;
    // Button 1 in the core state mask is the logical left button.
    state.leftButtonDown = (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;

    if (findInnermost)
    {
        // Each window on the way may be destroyed meanwhile: its error ends the walk there.
        auto window = reply->child;

        // Each query on a window names its child under the pointer; the walk ends when no child
        // remains, after 64 levels, or at the first failed query, leaving the deepest window
        // reached.
        for (int depth = 0; window != XCB_WINDOW_NONE && depth < maximumTreeDepth; ++depth)
        {
            state.innermostUnder = window;
            const auto inner = ask<xcb_query_pointer_reply_t> (xcb_query_pointer_reply, xcb_query_pointer (connection, window));

            if (inner == nullptr || ! inner->same_screen)
                break;

            window = inner->child;
        }
    }

    return state;
}

DesktopX11::WindowId DesktopX11::topLevelOf (WindowId window)
{
    const auto ancestry = ancestryOf (window);
    // The last entry is the root's child, the top-level window; a failed walk gives 0.
    return ancestry.empty() ? 0 : ancestry.back();
}

std::vector<DesktopX11::WindowId> DesktopX11::ancestryOf (WindowId window)
{
    std::vector<WindowId> chain;
    auto current = asWindow (window);

    // Builds the chain from the window itself up to the root's child, with the window first.
    for (int depth = 0; current != XCB_WINDOW_NONE && current != asWindow (root) && depth < maximumTreeDepth; ++depth)
    {
        const auto tree = ask<xcb_query_tree_reply_t> (xcb_query_tree_reply, xcb_query_tree (connection, current));

        // A failed query, such as on a destroyed window, discards the whole chain.
        if (tree == nullptr)
            return {};

        chain.push_back (current);

        if (tree->parent == asWindow (root))
            return chain;

        current = tree->parent;
    }

    // The root itself, none, or a chain longer than 64 levels all give an empty chain.
    return {};
}

DesktopX11::WindowId DesktopX11::inputFocus()
{
    const auto focus = ask<xcb_get_input_focus_reply_t> (xcb_get_input_focus_reply, xcb_get_input_focus (connection));
    return focus != nullptr ? (WindowId) focus->focus : 0;
}

bool DesktopX11::setInputFocus (WindowId window)
{
    // Focus reverts to the parent if the window becomes unviewable; the current server time is
    // used.
    return usable()
        && checkRequest (xcb_set_input_focus_checked (connection, XCB_INPUT_FOCUS_PARENT, asWindow (window), XCB_CURRENT_TIME).sequence);
}

std::uint32_t DesktopX11::userTimeAtom()
{
    // Interned once and cached; only_if_exists is 0, so the server creates the atom when it is
    // missing, and a failure leaves NONE, which makes the next call try again.
    if (userTime == XCB_ATOM_NONE && usable())
    {
        static constexpr char name[] = "_NET_WM_USER_TIME";
        const auto atom = ask<xcb_intern_atom_reply_t> (xcb_intern_atom_reply,
                                                        xcb_intern_atom (connection, 0, (std::uint16_t) (sizeof (name) - 1), name));
        userTime = atom != nullptr ? atom->atom : XCB_ATOM_NONE;
    }

    return userTime;
}

bool DesktopX11::setUserTime (WindowId window, std::uint32_t time)
{
    const auto atom = userTimeAtom();
    // Replaces the property with a single 32-bit CARDINAL.
    return atom != XCB_ATOM_NONE
        && checkRequest (xcb_change_property_checked (connection, XCB_PROP_MODE_REPLACE, asWindow (window), atom,
                                                      XCB_ATOM_CARDINAL, 32, 1, &time).sequence);
}

bool DesktopX11::removeUserTime (WindowId window)
{
    const auto atom = userTimeAtom();
    return atom != XCB_ATOM_NONE && checkRequest (xcb_delete_property_checked (connection, asWindow (window), atom).sequence);
}

DesktopX11::MapState DesktopX11::mapStateOf (WindowId window)
{
    // Window 0 counts as gone without asking the server.
    if (window == 0)
        return MapState::gone;

    const auto attributes = ask<xcb_get_window_attributes_reply_t> (xcb_get_window_attributes_reply,
                                                                    xcb_get_window_attributes (connection, asWindow (window)));

    if (attributes == nullptr)
        return MapState::gone;

    switch (attributes->map_state)
    {
        case XCB_MAP_STATE_VIEWABLE:   return MapState::viewable;
        case XCB_MAP_STATE_UNVIEWABLE: return MapState::unviewable;
        // Every other state, XCB_MAP_STATE_UNMAPPED included, is reported as unmapped.
        default:                       return MapState::unmapped;
    }
}

int DesktopX11::watchAncestry (WindowId window, std::function<void()> onChange)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = nextWatchId++;
    // The ancestry is stored now so later structure events on any window in it can be matched to
    // this watch.
    watches[id] = { window, ancestryOf (window), std::move (onChange) };
    updateStructureSelection();
    return id;
}

void DesktopX11::stopWatching (int watchId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (watches.erase (watchId) > 0)
        updateStructureSelection();
}

// Structure events of every watched window and its ancestors, and of no other window.
void DesktopX11::updateStructureSelection()
{
    std::set<WindowId> wanted;

    for (auto& entry : watches)
    {
        wanted.insert (entry.second.window);
        wanted.insert (entry.second.ancestry.begin(), entry.second.ancestry.end());
    }

    // Id 0 is never a window to select on.
    wanted.erase (0);

    // Setting the event mask replaces whatever this connection selected on that window before.
    const auto select = [this] (WindowId window, std::uint32_t mask)
    {
        // A window destroyed meanwhile refuses: nothing to watch there any more.
        checkRequest (xcb_change_window_attributes_checked (connection, asWindow (window), XCB_CW_EVENT_MASK, &mask).sequence);
    };

    // Only the difference is sent: newly wanted windows are selected, and windows no longer wanted
    // are deselected.
    for (auto window : wanted)
        if (structureSelected.count (window) == 0)
            select (window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);

    for (auto window : structureSelected)
        if (wanted.count (window) == 0)
            select (window, XCB_EVENT_MASK_NO_EVENT);

    structureSelected = std::move (wanted);
}

void DesktopX11::ancestryChanged (WindowId window)
{
    std::map<int, Watch*> affected;

    for (auto& entry : watches)
    {
        auto& ancestry = entry.second.ancestry;

        // The changed window is either the watched one or one of its stored ancestors; either way
        // the ancestry is read again.
        if (entry.second.window == window || std::find (ancestry.begin(), ancestry.end(), window) != ancestry.end())
        {
            ancestry = ancestryOf (entry.second.window);
            affected[entry.first] = &entry.second;
        }
    }

    if (affected.empty())
        return;

    // The selection is updated before any callback, so a reparented window's new ancestors are
    // already watched.
    updateStructureSelection();

    for (auto& entry : affected)
    {
        // Each watch is looked up again by id, because a callback may have ended other watches.
        auto it = watches.find (entry.first);

        if (it != watches.end())
        {
            auto callback = it->second.callback; // the watch may end while it runs
            if (callback)
                callback();
        }
    }
}

bool DesktopX11::restack (WindowId window, WindowId below)
{
    if (! usable() || window == 0)
        return false;

    // With a sibling, the window is placed directly below it; with 0 it is raised above all its
    // siblings, and values[0] then holds only the stack mode, because the mask has a single field.
    std::uint32_t values[2] = { (std::uint32_t) below, XCB_STACK_MODE_BELOW };
    auto mask = (std::uint16_t) (XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);

    if (below == 0)
    {
        values[0] = XCB_STACK_MODE_ABOVE;
        mask = XCB_CONFIG_WINDOW_STACK_MODE;
    }

    return checkRequest (xcb_configure_window_checked (connection, asWindow (window), mask, values).sequence);
}

//==============================================================================
bool DesktopX11::isKeyDown (unsigned long keysym)
{
    int keycode = 0;

    // Finds the first keycode that has the keysym in any of its columns: index i belongs to
    // keycode minKeycode + i / keysymsPerKeycode, so with 2 per keycode and minKeycode 8, index 5
    // is keycode 10.
    for (size_t i = 0; keysymsPerKeycode > 0 && i < keysyms.size() && keycode == 0; ++i)
        if (keysyms[i] == keysym)
            keycode = minKeycode + (int) (i / (size_t) keysymsPerKeycode);

    if (keycode == 0)
        return false;

    const auto keymap = ask<xcb_query_keymap_reply_t> (xcb_query_keymap_reply, xcb_query_keymap (connection));
    // The keymap is a bit vector with one bit per keycode: keycode 9 is bit 1 of byte 1.
    return keymap != nullptr && (keymap->keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

juce::Rectangle<int> DesktopX11::screenBounds()
{
    const auto geometry = ask<xcb_get_geometry_reply_t> (xcb_get_geometry_reply, xcb_get_geometry (connection, asWindow (root)));

    if (geometry == nullptr)
        return {};

    return { 0, 0, geometry->width, geometry->height };
}

bool DesktopX11::readPixels (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels)
{
    // The whole requested area starts as opaque black, so parts off the screen, and any failed
    // read, stay black.
    pixels.assign ((size_t) juce::jmax (0, area.getWidth()) * (size_t) juce::jmax (0, area.getHeight()), 0xFF000000u);

    if (! usable())
        return false;

    // The screen's size now: it changes with the outputs, and a read across its edge fails.
    const auto visible = area.getIntersection (screenBounds());

    if (visible.isEmpty())
        return false;

    // The layout is worked out from the setup on every read.
    const auto layout = PixelLayout::of (connection, *screen);

    if (! layout.valid)
        return false;

    const auto image = ask<xcb_get_image_reply_t> (xcb_get_image_reply,
                                                   xcb_get_image (connection, XCB_IMAGE_FORMAT_Z_PIXMAP, asWindow (root),
                                                                  (std::int16_t) visible.getX(), (std::int16_t) visible.getY(),
                                                                  (std::uint16_t) visible.getWidth(), (std::uint16_t) visible.getHeight(),
                                                                  ~0u));

    // An image whose depth differs from the layout's would be decoded wrongly, so it is rejected.
    if (image == nullptr || image->depth != layout.depth)
        return false;

    const auto stride = layout.stride (visible.getWidth());
    const auto* data = xcb_get_image_data (image.get());

    // The reply must hold every padded row before any row is read.
    if ((size_t) xcb_get_image_data_length (image.get()) < stride * (size_t) visible.getHeight())
        return false;

    const MaskShift red (layout.red), green (layout.green), blue (layout.blue);

    for (int y = 0; y < visible.getHeight(); ++y)
    {
        const auto* row = data + stride * (size_t) y;

        for (int x = 0; x < visible.getWidth(); ++x)
        {
            const auto pixel = layout.pixelAt (row, x);
            // The visible part is written at its offset inside the requested area: an area
            // starting at x = -5 with the visible part starting at 0 puts image column 0 at column
            // 5.
            const auto index = (size_t) (visible.getY() - area.getY() + y) * (size_t) area.getWidth()
                             + (size_t) (visible.getX() - area.getX() + x);
            pixels[index] = 0xFF000000u | (red.to8Bit (pixel) << 16) | (green.to8Bit (pixel) << 8) | blue.to8Bit (pixel);
        }
    }

    return true;
}

//==============================================================================
HostWindowWatcher::HostWindowWatcher (juce::Component& c, std::function<void()> callback)
    : juce::ComponentMovementWatcher (&c),
      component (c),
      onHidden (std::move (callback))
{
    // Watching starts at construction if the component already has a peer.
    watchCurrentWindow();
}

HostWindowWatcher::~HostWindowWatcher()
{
    stopWatchingWindow();
}

void HostWindowWatcher::componentPeerChanged()
{
    // A new peer means a new native window: the old watch ends and one starts on the new window.
    stopWatchingWindow();
    watchCurrentWindow();
}

void HostWindowWatcher::watchCurrentWindow()
{
    auto* peer = component.getPeer();
    // Without a peer or a connection there is nothing to watch, and watchId stays 0.
    auto* desktop = peer != nullptr ? DesktopX11::get() : nullptr;

    if (desktop == nullptr)
        return;

    const auto window = (DesktopX11::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle();
    watchId = desktop->watchAncestry (window, [this] { ancestryChanged(); });
    // The starting state is recorded, so only a later change to hidden calls onHidden.
    wasHidden = isHidden();
}

void HostWindowWatcher::stopWatchingWindow()
{
    if (watchId != 0)
        if (auto* desktop = DesktopX11::get())
            desktop->stopWatching (watchId);

    // Reset unconditionally, so a watch that never started also leaves the flags cleared.
    watchId = 0;
    wasHidden = false;
}

bool HostWindowWatcher::isHidden()
{
    auto* peer = component.getPeer();
    auto* desktop = peer != nullptr ? DesktopX11::get() : nullptr;

    if (desktop == nullptr)
        return false;

    const auto state = desktop->mapStateOf ((DesktopX11::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle());
    // Unviewable, meaning mapped but with an unmapped ancestor, or gone counts as hidden; plain
    // unmapped does not.
    return state == DesktopX11::MapState::unviewable || state == DesktopX11::MapState::gone;
}

void HostWindowWatcher::ancestryChanged()
{
    const auto hidden = isHidden();
    // onHidden fires only on a change from shown to hidden, never again while the window stays
    // hidden.
    const auto newlyHidden = hidden && ! wasHidden;
    wasHidden = hidden;

    if (newlyHidden && onHidden)
        onHidden();
}
} // namespace vellmox
