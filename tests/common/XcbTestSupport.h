#pragma once

// The tests' own XCB connection, for what they do to the desktop besides the user's hands:
// windows of "another program" or of a host, the pointer mapping, the screen's size, the input
// focus, and the pointer's screen. Every request is checked, so an error comes back here as a
// false result and never reaches an X error handler.
#include "editor/x11/DesktopX11.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_graphics/juce_graphics.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vellmox::test
{
class XcbTestConnection
{
public:
    explicit XcbTestConnection (const char* displayName = nullptr)
    {
        int screenNumber = 0;
        connection = xcb_connect (displayName, &screenNumber);

        if (xcb_connection_has_error (connection) == 0)
            defaultScreen = screen (screenNumber);
    }

    // Destroys what it created and is still there (a window gone with its parent refuses).
    ~XcbTestConnection()
    {
        for (auto window : std::vector<xcb_window_t> (created))
            destroyWindow (window);

        xcb_disconnect (connection);
    }

    bool isOpen() const { return defaultScreen != nullptr; }
    xcb_window_t root() const { return defaultScreen->root; }

    // The screen of the given number, or nullptr.
    const xcb_screen_t* screen (int number) const
    {
        auto it = xcb_setup_roots_iterator (xcb_get_setup (connection));
        for (int i = 0; i < number && it.rem > 0; ++i)
            xcb_screen_next (&it);
        return it.rem > 0 ? it.data : nullptr;
    }

    // A window filled with one colour (a 24-bit pixel value), mapped; a top-level one without a
    // parent. Returns XCB_WINDOW_NONE on failure.
    xcb_window_t createWindow (juce::Rectangle<int> physicalArea, std::uint32_t pixel, xcb_window_t parent = XCB_WINDOW_NONE)
    {
        const auto window = xcb_generate_id (connection);
        const std::uint32_t values[] = { pixel };
        const auto ok = check (xcb_create_window_checked (connection, XCB_COPY_FROM_PARENT, window,
                                                          parent != XCB_WINDOW_NONE ? parent : root(),
                                                          (std::int16_t) physicalArea.getX(), (std::int16_t) physicalArea.getY(),
                                                          (std::uint16_t) physicalArea.getWidth(), (std::uint16_t) physicalArea.getHeight(),
                                                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                          XCB_CW_BACK_PIXEL, values));
        if (! ok)
            return XCB_WINDOW_NONE;

        created.push_back (window);
        map (window);
        return window;
    }

    bool destroyWindow (xcb_window_t window)
    {
        created.erase (std::remove (created.begin(), created.end(), window), created.end());
        return check (xcb_destroy_window_checked (connection, window));
    }

    bool map (xcb_window_t window)   { return check (xcb_map_window_checked (connection, window)); }
    bool unmap (xcb_window_t window) { return check (xcb_unmap_window_checked (connection, window)); }

    bool isViewable (xcb_window_t window)
    {
        auto* reply = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window), &lastError);
        const auto viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free (reply);
        forgetError();
        return viewable;
    }

    // Where a window is on its screen (physical root coordinates); empty for one that is gone.
    juce::Rectangle<int> rootBoundsOf (xcb_window_t window)
    {
        auto* geometry = xcb_get_geometry_reply (connection, xcb_get_geometry (connection, window), &lastError);
        forgetError();
        auto* origin = geometry != nullptr ? xcb_translate_coordinates_reply (connection, xcb_translate_coordinates (connection, window, geometry->root, 0, 0), &lastError)
                                           : nullptr;
        forgetError();
        const auto bounds = origin != nullptr ? juce::Rectangle<int> (origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                                              : juce::Rectangle<int>();
        std::free (origin);
        std::free (geometry);
        return bounds;
    }

    // The logical button of each physical button, from button 1.
    std::vector<std::uint8_t> pointerMapping()
    {
        std::vector<std::uint8_t> map;
        auto* reply = xcb_get_pointer_mapping_reply (connection, xcb_get_pointer_mapping (connection), &lastError);

        if (reply != nullptr)
        {
            const auto* data = xcb_get_pointer_mapping_map (reply);
            map.assign (data, data + xcb_get_pointer_mapping_map_length (reply));
        }

        std::free (reply);
        forgetError();
        return map;
    }

    // As `xmodmap -e "pointer = ..."` does; false while a button is held (the server refuses).
    bool setPointerMapping (const std::vector<std::uint8_t>& map)
    {
        auto* reply = xcb_set_pointer_mapping_reply (connection, xcb_set_pointer_mapping (connection, (std::uint8_t) map.size(), map.data()),
                                                     &lastError);
        const auto ok = reply != nullptr && reply->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free (reply);
        forgetError();
        return ok;
    }

    // The size of the default screen through RandR, as `xrandr --fb` sets it: an output that
    // no longer fits is switched off, and on again once the screen is large enough for it.
    bool setScreenSize (int width, int height)
    {
        // RandR serves a client the requests of the version it announced.
        std::free (xcb_randr_query_version_reply (connection, xcb_randr_query_version (connection, 1, 5), &lastError));
        forgetError();

        auto* resources = xcb_randr_get_screen_resources_reply (connection, xcb_randr_get_screen_resources (connection, root()), &lastError);
        forgetError();

        if (resources == nullptr)
            return false;

        const auto configTime = resources->config_timestamp;
        const auto* crtcs = xcb_randr_get_screen_resources_crtcs (resources);

        for (int i = 0; i < xcb_randr_get_screen_resources_crtcs_length (resources); ++i)
        {
            auto* info = xcb_randr_get_crtc_info_reply (connection, xcb_randr_get_crtc_info (connection, crtcs[i], configTime), &lastError);
            forgetError();

            if (info != nullptr && info->mode != XCB_NONE && (info->x + info->width > width || info->y + info->height > height))
            {
                const auto* outputs = xcb_randr_get_crtc_info_outputs (info);
                switchedOff.push_back ({ crtcs[i], info->x, info->y, info->mode, info->rotation,
                                         { outputs, outputs + xcb_randr_get_crtc_info_outputs_length (info) } });
                setCrtc (crtcs[i], configTime, 0, 0, XCB_NONE, XCB_RANDR_ROTATION_ROTATE_0, {});
            }

            std::free (info);
        }

        std::free (resources);

        const auto ok = check (xcb_randr_set_screen_size_checked (connection, root(), (std::uint16_t) width, (std::uint16_t) height,
                                                                  (std::uint32_t) width / 4, (std::uint32_t) height / 4));

        auto* now = xcb_randr_get_screen_resources_reply (connection, xcb_randr_get_screen_resources (connection, root()), &lastError);
        forgetError();

        if (now != nullptr)
        {
            const auto* modes = xcb_randr_get_screen_resources_modes (now);

            for (auto it = switchedOff.begin(); it != switchedOff.end();)
            {
                bool restored = false;

                for (int m = 0; m < xcb_randr_get_screen_resources_modes_length (now); ++m)
                    if (modes[m].id == it->mode && it->x + modes[m].width <= width && it->y + modes[m].height <= height)
                        restored = setCrtc (it->crtc, now->config_timestamp, it->x, it->y, it->mode, it->rotation, it->outputs);

                it = restored ? switchedOff.erase (it) : std::next (it);
            }

            std::free (now);
        }

        return ok;
    }

    xcb_window_t inputFocus()
    {
        auto* reply = xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), &lastError);
        const auto focus = reply != nullptr ? reply->focus : (xcb_window_t) XCB_WINDOW_NONE;
        std::free (reply);
        forgetError();
        return focus;
    }

    // Moves the pointer to a point of a screen's root (also onto another screen).
    bool warpPointer (xcb_window_t onRoot, int x, int y)
    {
        return check (xcb_warp_pointer_checked (connection, XCB_WINDOW_NONE, onRoot, 0, 0, 0, 0, (std::int16_t) x, (std::int16_t) y));
    }

    XcbTestConnection (const XcbTestConnection&) = delete;
    XcbTestConnection& operator= (const XcbTestConnection&) = delete;

private:
    bool check (xcb_void_cookie_t cookie)
    {
        auto* error = xcb_request_check (connection, cookie);
        const auto ok = error == nullptr;
        std::free (error);
        return ok;
    }

    bool setCrtc (xcb_randr_crtc_t crtc, xcb_timestamp_t configTime, int x, int y, xcb_randr_mode_t mode, std::uint16_t rotation,
                  const std::vector<xcb_randr_output_t>& outputs)
    {
        auto* reply = xcb_randr_set_crtc_config_reply (connection,
                                                       xcb_randr_set_crtc_config (connection, crtc, XCB_CURRENT_TIME, configTime,
                                                                                  (std::int16_t) x, (std::int16_t) y, mode, rotation,
                                                                                  (std::uint32_t) outputs.size(), outputs.data()),
                                                       &lastError);
        const auto ok = reply != nullptr && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        std::free (reply);
        forgetError();
        return ok;
    }

    void forgetError()
    {
        std::free (lastError);
        lastError = nullptr;
    }

    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* defaultScreen = nullptr;
    xcb_generic_error_t* lastError = nullptr;
    std::vector<xcb_window_t> created;

    struct SwitchedOffCrtc
    {
        xcb_randr_crtc_t crtc;
        int x, y;
        xcb_randr_mode_t mode;
        std::uint16_t rotation;
        std::vector<xcb_randr_output_t> outputs;
    };
    std::vector<SwitchedOffCrtc> switchedOff;
};

// The user's left and right buttons swapped while it lives, as a left-handed user's
// `xmodmap -e "pointer = 3 2 1"` swaps them.
class LeftHandedPointer
{
public:
    explicit LeftHandedPointer (XcbTestConnection& connection) : x (connection), original (connection.pointerMapping())
    {
        auto swapped = original;

        if (swapped.size() >= 3)
        {
            std::swap (swapped[0], swapped[2]);
            active = x.setPointerMapping (swapped);
        }
    }

    ~LeftHandedPointer()
    {
        if (active)
            x.setPointerMapping (original);
    }

    bool active = false;

private:
    XcbTestConnection& x;
    std::vector<std::uint8_t> original;
};

inline xcb_window_t windowOf (juce::Component* component)
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;
    return peer != nullptr ? (xcb_window_t) (juce::pointer_sized_uint) peer->getNativeHandle() : (xcb_window_t) XCB_WINDOW_NONE;
}

// Whether the X server shows a component's window mapped where the framework has put it: only
// then do presses at its components land on it.
inline bool serverShows (XcbTestConnection& x, juce::Component* component)
{
    if (component == nullptr || ! component->isShowing())
        return false;

    const auto window = windowOf (component);
    const auto placed = juce::Desktop::getInstance().getDisplays().logicalToPhysical (component->getScreenBounds());
    return x.isViewable (window) && x.rootBoundsOf (window) == placed;
}

// The event loop's descriptors served one at a time, as a host's run loop serves them: the
// framework's (its X connection and its message queue), or the product's own X connection.
inline void serveDescriptors (bool productConnection)
{
    const auto own = DesktopX11::get()->eventDescriptor();

    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if ((fd == own) == productConnection)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

// Repeats a step until it reports done, or the time is up.
inline bool pollUntil (const std::function<bool()>& step, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! step())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace vellmox::test
