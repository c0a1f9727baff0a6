#include "editor/HostKeyboard.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace juce;

namespace
{
// The framework sets the X input focus with the time found in the window's _NET_WM_USER_TIME
// property (the current time when there is none). The X server ignores a focus request whose
// time lies before the last focus change, so while a window carries this time, the framework's
// own requests for it have no effect. 1 ms after the server's clock started is before any
// focus change a host can have made.
constexpr uint32_t staleUserTime = 1;

// A private connection to the X server (XCB, so that every error comes back to the request that
// caused it instead of going to the host's error handler). Opened on first use, closed when the
// framework shuts down.
class XConnection : private DeletedAtShutdown
{
public:
    static XConnection* get()
    {
        if (instance == nullptr)
        {
            auto connection = std::unique_ptr<XConnection> (new XConnection());

            if (! connection->isOpen())
                return nullptr;

            instance = connection.release();
        }

        return instance;
    }

    ~XConnection() override
    {
        if (connection != nullptr)
            xcb_disconnect (connection);

        instance = nullptr;
    }

    // A child of a window other than the root: an editor in a host's window.
    bool isInsideAnotherWindow (xcb_window_t window)
    {
        const auto parent = parentOf (window);
        return parent != 0 && parent != root;
    }

    // Whether window is ancestor or ancestor's descendant.
    bool isWithin (xcb_window_t ancestor, xcb_window_t window)
    {
        for (int depth = 0; window != 0 && window != root && depth < 64; ++depth)
        {
            if (window == ancestor)
                return true;

            window = parentOf (window);
        }

        return false;
    }

    xcb_window_t inputFocus()
    {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), &error);
        const auto focus = reply != nullptr ? reply->focus : (xcb_window_t) XCB_NONE;
        std::free (reply);
        std::free (error);
        return focus;
    }

    bool setInputFocus (xcb_window_t window)
    {
        return succeeded (xcb_set_input_focus_checked (connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    }

    void makeFocusRequestsStale (xcb_window_t window)
    {
        if (userTimeAtom != XCB_NONE)
            succeeded (xcb_change_property_checked (connection, XCB_PROP_MODE_REPLACE, window, userTimeAtom,
                                                    XCB_ATOM_CARDINAL, 32, 1, &staleUserTime));
    }

    void makeFocusRequestsCurrent (xcb_window_t window)
    {
        if (userTimeAtom != XCB_NONE)
            succeeded (xcb_delete_property_checked (connection, window, userTimeAtom));
    }

private:
    XConnection()
    {
        connection = xcb_connect (nullptr, nullptr);

        if (xcb_connection_has_error (connection) != 0)
        {
            xcb_disconnect (connection);
            connection = nullptr;
            return;
        }

        if (auto* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data)
            root = screen->root;

        const char name[] = "_NET_WM_USER_TIME";
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_intern_atom_reply (connection, xcb_intern_atom (connection, 0, (uint16_t) (sizeof (name) - 1), name), &error);

        if (reply != nullptr)
            userTimeAtom = reply->atom;

        std::free (reply);
        std::free (error);
    }

    bool isOpen() const { return connection != nullptr && root != 0; }

    xcb_window_t parentOf (xcb_window_t window)
    {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_query_tree_reply (connection, xcb_query_tree (connection, window), &error);
        const auto parent = reply != nullptr ? reply->parent : (xcb_window_t) 0;
        std::free (reply);
        std::free (error);
        return parent;
    }

    bool succeeded (xcb_void_cookie_t cookie)
    {
        auto* error = xcb_request_check (connection, cookie);
        std::free (error);
        return error == nullptr;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t userTimeAtom = XCB_NONE;

    static XConnection* instance;
};

XConnection* XConnection::instance = nullptr;

// Where the X input focus was when a text field took it, and the window that took it.
xcb_window_t keysTakenFrom = XCB_NONE;
xcb_window_t keysTakenInto = XCB_NONE;

xcb_window_t windowOf (const ComponentPeer& peer)
{
    return (xcb_window_t) (pointer_sized_uint) peer.getNativeHandle();
}

TextEditor* enclosingTextEditor (Component* c, const Component& top)
{
    for (; c != nullptr && c != &top; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<TextEditor*> (c))
            return editor;

    return nullptr;
}

void giveKeysBack (xcb_window_t window)
{
    auto* x = XConnection::get();

    if (x == nullptr || keysTakenFrom == XCB_NONE || window != keysTakenInto)
        return;

    const auto from = keysTakenFrom;
    keysTakenFrom = XCB_NONE;
    keysTakenInto = XCB_NONE;

    // Only while the keys are still ours: the user may have given them elsewhere meanwhile.
    if (x->isWithin (window, x->inputFocus()))
        x->setInputFocus (from);
}
} // namespace

//==============================================================================
HostKeyboard::HostKeyboard (Component& editorContent)
    : ComponentMovementWatcher (&editorContent), content (editorContent)
{
    content.addMouseListener (this, true);
}

HostKeyboard::~HostKeyboard()
{
    content.removeMouseListener (this);
}

void HostKeyboard::componentPeerChanged()
{
    auto* peer = content.getPeer();
    auto* x = peer != nullptr ? XConnection::get() : nullptr;

    if (x != nullptr && x->isInsideAnotherWindow (windowOf (*peer)))
        x->makeFocusRequestsStale (windowOf (*peer));
}

void HostKeyboard::mouseDown (const MouseEvent& e)
{
    if (auto* field = enclosingTextEditor (e.eventComponent, content))
    {
        takeKeysFor (*field);
        return;
    }

    if (auto* peer = content.getPeer())
        if (e.eventComponent != nullptr && ! e.eventComponent->getMouseClickGrabsKeyboardFocus())
            giveKeysBack (windowOf (*peer));
}

void HostKeyboard::leaveKeysToHost (Component& root, const Component* except)
{
    if (&root == except || dynamic_cast<TextEditor*> (&root) != nullptr)
        return;

    root.setWantsKeyboardFocus (false);
    root.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : root.getChildren())
        leaveKeysToHost (*child, except);
}

void HostKeyboard::takeKeysFor (Component& textField)
{
    auto* peer = textField.getPeer();
    auto* x = peer != nullptr ? XConnection::get() : nullptr;

    if (x == nullptr || ! x->isInsideAnotherWindow (windowOf (*peer)))
    {
        textField.grabKeyboardFocus();
        return;
    }

    const auto window = windowOf (*peer);
    const auto focus = x->inputFocus();

    if (focus != XCB_NONE && ! x->isWithin (window, focus))
    {
        keysTakenFrom = focus;
        keysTakenInto = window;
    }

    x->makeFocusRequestsCurrent (window);
    peer->grabFocus();
    textField.grabKeyboardFocus();
    x->makeFocusRequestsStale (window);
}
