#include "editor/platform/HostKeyboard.h"

#include "editor/x11/DesktopX11.h"

using namespace juce;
using vellmox::DesktopX11;

// The framework's X11 window makes itself the X input focus on every press in it (and on every
// toFront (true)), whether or not a component wants the keys; inside a host's window that takes
// the keys from the host. While the watched component's window is a child of another program's
// window, its focus requests are made stale, so a press leaves the X input focus where it is.
// A text field takes the X input focus for the editor's window, and the window that had it is
// remembered for giving it back.
namespace
{
// The framework sets the X input focus with the time found in the window's _NET_WM_USER_TIME
// property (the current time when there is none). The X server ignores a focus request whose
// time lies before the last focus change, so while a window carries this time, the framework's
// own requests for it have no effect. 1 ms after the server's clock started is before any
// focus change a host can have made.
constexpr std::uint32_t staleUserTime = 1;

// A child of a window other than the root: an editor in a host's window.
bool isInsideAnotherWindow (DesktopX11& x, DesktopX11::WindowId window)
{
    return x.ancestryOf (window).size() > 1;
}

// Whether window is ancestor or one of ancestor's descendants.
bool isWithin (DesktopX11& x, DesktopX11::WindowId ancestor, DesktopX11::WindowId window)
{
    const auto chain = x.ancestryOf (window);
    return std::find (chain.begin(), chain.end(), ancestor) != chain.end();
}

// Where the X input focus was when a text field took it, and the window that took it.
DesktopX11::WindowId keysTakenFrom = 0;
DesktopX11::WindowId keysTakenInto = 0;

DesktopX11::WindowId windowOf (const ComponentPeer& peer)
{
    return (DesktopX11::WindowId) (pointer_sized_uint) peer.getNativeHandle();
}

TextEditor* enclosingTextEditor (Component* c, const Component& top)
{
    for (; c != nullptr && c != &top; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<TextEditor*> (c))
            return editor;

    return nullptr;
}

void giveKeysBack (DesktopX11::WindowId window)
{
    auto* x = DesktopX11::get();

    if (x == nullptr || keysTakenFrom == 0 || window != keysTakenInto)
        return;

    const auto from = keysTakenFrom;
    keysTakenFrom = 0;
    keysTakenInto = 0;

    // Only while the keys are still ours: the user may have given them elsewhere meanwhile.
    if (isWithin (*x, window, x->inputFocus()))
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
    auto* x = peer != nullptr ? DesktopX11::get() : nullptr;

    if (x != nullptr && isInsideAnotherWindow (*x, windowOf (*peer)))
        x->setUserTime (windowOf (*peer), staleUserTime);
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

void HostKeyboard::takeKeysFor (Component& textField)
{
    auto* peer = textField.getPeer();
    auto* x = peer != nullptr ? DesktopX11::get() : nullptr;

    if (x == nullptr || ! isInsideAnotherWindow (*x, windowOf (*peer)))
    {
        textField.grabKeyboardFocus();
        return;
    }

    const auto window = windowOf (*peer);
    const auto focus = x->inputFocus();

    if (focus != 0 && ! isWithin (*x, window, focus))
    {
        keysTakenFrom = focus;
        keysTakenInto = window;
    }

    x->removeUserTime (window);
    peer->grabFocus();
    textField.grabKeyboardFocus();
    x->setUserTime (window, staleUserTime);
}
