#pragma once

// The tests' own X connection, through XCB: every request is checked and its error comes back
// to the caller, so a window that vanished while a test looks at it is an answer, not an error
// for the process's Xlib handler.
#include <juce_graphics/juce_graphics.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmox::test
{
class XcbConnection
{
public:
    XcbConnection();
    ~XcbConnection();

    XcbConnection (const XcbConnection&) = delete;
    XcbConnection& operator= (const XcbConnection&) = delete;

    // The connection, or nullptr when no X server could be reached.
    xcb_connection_t* get() const { return connection; }
    xcb_window_t root() const { return rootWindow; }

    // Waits for a request sent with an xcb_..._checked call; on an X error, fails the running
    // test with the request's name and the error, and returns false.
    bool check (xcb_void_cookie_t cookie, const char* request);

    // A window's size and its origin relative to another window; nothing if either is gone.
    std::optional<juce::Rectangle<int>> boundsIn (xcb_window_t window, xcb_window_t reference);

    // The children of a window, bottom first; none if it is gone.
    std::vector<xcb_window_t> children (xcb_window_t window);

    // Whether a window is mapped and all its ancestors are; false if it is gone.
    bool isViewable (xcb_window_t window);

private:
    xcb_connection_t* connection = nullptr;
    xcb_window_t rootWindow = 0;
};

// "BadWindow (3) for request 15.0, resource 0x400001": the fields of an error XCB returned.
std::string describeXcbError (const xcb_generic_error_t& error);
} // namespace vellmox::test
