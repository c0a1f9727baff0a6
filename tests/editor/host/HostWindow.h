#pragma once

// A host application's top-level window, made by the test on a connection of its own through
// XCB, so that every X error comes back to the request that caused it: the window an editor is
// attached into as a child, as a VST3 host hands it to the plug-in's view.
//
// Like a GTK window (Ardour's), it keeps the X input focus on a small focus window of its own
// inside it, which takes the key presses: with the focus on the top-level window itself, X
// would hand each key to whichever child window lies under the pointer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vellmox::test
{
class HostWindow
{
public:
    HostWindow (int x, int y, int width, int height)
    {
        connection = xcb_connect (nullptr, nullptr);

        if (xcb_connection_has_error (connection) != 0)
        {
            failure = "no X connection";
            return;
        }

        screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
        window = xcb_generate_id (connection);
        const uint32_t values[] = { screen->black_pixel, 1u,
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE };

        if (! check (xcb_create_window_checked (connection, XCB_COPY_FROM_PARENT, window, screen->root,
                                                (int16_t) x, (int16_t) y, (uint16_t) width, (uint16_t) height, 0,
                                                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                                XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values),
                     "create_window"))
        {
            window = 0;
            return;
        }

        check (xcb_map_window_checked (connection, window), "map_window");

        focusWindow = xcb_generate_id (connection);
        const uint32_t focusValues[] = { XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE };

        if (check (xcb_create_window_checked (connection, XCB_COPY_FROM_PARENT, focusWindow, window, -1, -1, 1, 1, 0,
                                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, focusValues),
                   "create_window"))
            check (xcb_map_window_checked (connection, focusWindow), "map_window");
        else
            focusWindow = 0;
    }

    ~HostWindow()
    {
        if (connection == nullptr)
            return;

        if (window != 0)
            check (xcb_destroy_window_checked (connection, window), "destroy_window");

        xcb_disconnect (connection);
    }

    bool isValid() const { return window != 0 && focusWindow != 0 && failure.empty(); }
    const std::string& error() const { return failure; }
    void* nativeHandle() const { return (void*) (juce::pointer_sized_uint) window; }

    // Gives the X input focus to the host, as the host has it while the user works in it.
    bool takeFocus()
    {
        return check (xcb_set_input_focus_checked (connection, XCB_INPUT_FOCUS_PARENT, focusWindow, XCB_CURRENT_TIME),
                      "set_input_focus");
    }

    bool hasFocus() { return inputFocus() == focusWindow; }

    // The window that has the X input focus now; 0 when it cannot be read.
    xcb_window_t inputFocus()
    {
        xcb_generic_error_t* e = nullptr;
        auto* reply = xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), &e);
        const auto focus = reply != nullptr ? reply->focus : (xcb_window_t) 0;
        std::free (reply);
        noteError (e, "get_input_focus");
        return focus;
    }

    // Whether w is the window itself or lies inside it.
    bool isWithin (xcb_window_t ancestor, xcb_window_t w)
    {
        for (int depth = 0; w != 0 && w != screen->root && depth < 64; ++depth)
        {
            if (w == ancestor)
                return true;

            xcb_generic_error_t* e = nullptr;
            auto* reply = xcb_query_tree_reply (connection, xcb_query_tree (connection, w), &e);
            w = reply != nullptr ? reply->parent : 0;
            std::free (reply);
            std::free (e); // a window gone meanwhile simply ends the walk
        }

        return false;
    }

    // The root position of a point of a window.
    juce::Point<int> rootPositionOf (xcb_window_t w, juce::Point<int> local)
    {
        xcb_generic_error_t* e = nullptr;
        auto* reply = xcb_translate_coordinates_reply (connection,
                                                       xcb_translate_coordinates (connection, w, screen->root,
                                                                                  (int16_t) local.x, (int16_t) local.y), &e);
        juce::Point<int> p { -1, -1 };

        if (reply != nullptr)
            p = { reply->dst_x, reply->dst_y };

        std::free (reply);
        noteError (e, "translate_coordinates");
        return p;
    }

    bool isViewable (xcb_window_t w)
    {
        xcb_generic_error_t* e = nullptr;
        auto* reply = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, w), &e);
        const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free (reply);
        noteError (e, "get_window_attributes");
        return viewable;
    }

    // The key presses that reached this window since the last call (key codes).
    std::vector<int> takeKeyPresses()
    {
        xcb_flush (connection);

        while (auto* event = xcb_poll_for_event (connection))
        {
            const auto type = event->response_type & 0x7f;

            if (type == XCB_KEY_PRESS)
            {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*> (event);

                if (press->event == focusWindow || press->event == window)
                    keyPresses.push_back (press->detail);
            }
            else if (type == 0)
            {
                noteError (reinterpret_cast<xcb_generic_error_t*> (event), "event");
                continue; // freed by noteError
            }

            std::free (event);
        }

        auto result = std::move (keyPresses);
        keyPresses.clear();
        return result;
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_window_t focusWindow = 0;

private:
    bool check (xcb_void_cookie_t cookie, const char* what)
    {
        return noteError (xcb_request_check (connection, cookie), what);
    }

    bool noteError (xcb_generic_error_t* e, const char* what)
    {
        if (e == nullptr)
            return true;

        if (failure.empty())
            failure = std::string (what) + ": X error " + std::to_string ((int) e->error_code);

        std::free (e);
        return false;
    }

    std::string failure;
    std::vector<int> keyPresses;
};
} // namespace vellmox::test
