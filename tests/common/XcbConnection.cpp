/*
 * A wrapper that owns an XCB connection to the default display for tests. The constructor connects
 * and records the root window of the chosen screen, leaving the connection null when no server can
 * be reached. check turns a checked request's error into a non-fatal test failure with a readable
 * description. The window queries return empty results when the server answers with an error.
 * Replies and errors from XCB are freed with free, which the Owned alias does on scope exit.
 */
#include "tests/common/XcbConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vellmox::test
{
namespace
{
// XCB replies and errors are malloc-allocated and must be released with free.
struct FreeDeleter
{
    void operator() (void* p) const { std::free (p); }
};

template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// The reply to a request, or nullptr if the server answered with an error (which is dropped:
// it never reaches the event queue).
template <typename Reply, typename Cookie>
Owned<Reply> replyTo (xcb_connection_t* c, Reply* (*read) (xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> reply { read (c, cookie, &error) };
    std::free (error);
    return reply;
}
} // namespace

std::string describeXcbError (const xcb_generic_error_t& error)
{
    // Names of the core protocol error codes 1 to 17, indexed by code; index 0 is unused.
    static const char* const coreNames[] = { "", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom",
                                             "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess",
                                             "BadAlloc", "BadColor", "BadGC", "BadIDChoice", "BadName",
                                             "BadLength", "BadImplementation" };
    const auto code = (size_t) error.error_code;
    char text[160];
    // Codes past the table are reported as "extension error". Code 3, for example, prints as
    // "BadWindow (3)" followed by the request's major and minor codes and the resource. Text
    // longer than the buffer is cut off by snprintf.
    std::snprintf (text, sizeof (text), "%s (%u) for request %u.%u, resource 0x%x",
                   code < std::size (coreNames) ? coreNames[code] : "extension error", (unsigned) error.error_code,
                   (unsigned) error.major_code, (unsigned) error.minor_code, (unsigned) error.resource_id);
    return text;
}

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    // A null display name makes XCB use the DISPLAY environment variable, and screenNumber
    // receives the screen that variable names.
    auto* c = xcb_connect (nullptr, &screenNumber);

    // A failed connection must still be disconnected to be freed; the object is left with a null
    // connection.
    if (xcb_connection_has_error (c) != 0)
    {
        xcb_disconnect (c);
        return;
    }

    auto screens = xcb_setup_roots_iterator (xcb_get_setup (c));

    // This walks the setup's screen list up to the chosen screen, stopping early if the list runs
    // out.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next (&screens);

    connection = c;
    rootWindow = screens.data->root;
}

XcbConnection::~XcbConnection()
{
    if (connection != nullptr)
        xcb_disconnect (connection);
}

bool XcbConnection::check (xcb_void_cookie_t cookie, const char* request)
{
    // xcb_request_check waits for the server's answer and returns an error only when that request
    // failed.
    if (Owned<xcb_generic_error_t> error { xcb_request_check (connection, cookie) })
    {
        ADD_FAILURE() << request << " failed: " << describeXcbError (*error);
        return false;
    }

    return true;
}

std::optional<juce::Rectangle<int>> XcbConnection::boundsIn (xcb_window_t window, xcb_window_t reference)
{
    const auto geometryCookie = xcb_get_geometry (connection, window);
    // Both requests go out before either reply is awaited, so they share a single round trip.
    const auto originCookie = xcb_translate_coordinates (connection, window, reference, 0, 0);
    const auto geometry = replyTo (connection, xcb_get_geometry_reply, geometryCookie);
    const auto origin = replyTo (connection, xcb_translate_coordinates_reply, originCookie);

    if (geometry == nullptr || origin == nullptr)
        return std::nullopt;

    // The origin is the window's top-left corner in the reference window's coordinates; the size
    // comes from the geometry.
    return juce::Rectangle<int> (origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::vector<xcb_window_t> XcbConnection::children (xcb_window_t window)
{
    const auto tree = replyTo (connection, xcb_query_tree_reply, xcb_query_tree (connection, window));

    if (tree == nullptr)
        return {};

    const auto* first = xcb_query_tree_children (tree.get());
    // The child IDs are copied out before the reply is freed on return.
    return { first, first + xcb_query_tree_children_length (tree.get()) };
}

bool XcbConnection::isViewable (xcb_window_t window)
{
    const auto attributes = replyTo (connection, xcb_get_window_attributes_reply, xcb_get_window_attributes (connection, window));
    // Viewable means the window and all its ancestors are mapped, so a mapped window under an
    // unmapped parent reads false.
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}
} // namespace vellmox::test
