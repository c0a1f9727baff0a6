#include "editor/platform/HostKeyboard.h"

#include <windows.h>

using namespace juce;

// The framework's Windows peer takes the Windows focus only when a component grabs the keyboard
// (a press on a control that leaves the keys to the host changes nothing), so inside a host's
// window only the return of the keys is left to do: a text field that took them remembers the
// host's window that had the focus, and a later press on a control that leaves the keys to the
// host gives the focus back to it, unless the user has given it elsewhere meanwhile.
namespace
{
HWND keysTakenFrom = nullptr;
HWND keysTakenInto = nullptr;

HWND windowOf (const ComponentPeer& peer)
{
    return static_cast<HWND> (peer.getNativeHandle());
}

// A child window: an editor in a host's window.
bool isInsideAnotherWindow (HWND window)
{
    return window != nullptr && GetAncestor (window, GA_ROOT) != window;
}

bool isWithin (HWND ancestor, HWND window)
{
    return window != nullptr && (window == ancestor || IsChild (ancestor, window));
}

TextEditor* enclosingTextEditor (Component* c, const Component& top)
{
    for (; c != nullptr && c != &top; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<TextEditor*> (c))
            return editor;

    return nullptr;
}

void giveKeysBack (HWND window)
{
    if (keysTakenFrom == nullptr || window != keysTakenInto)
        return;

    const auto from = std::exchange (keysTakenFrom, nullptr);
    keysTakenInto = nullptr;

    if (isWithin (window, GetFocus()) && IsWindow (from))
        SetFocus (from);
}
} // namespace

HostKeyboard::HostKeyboard (Component& editorContent)
    : ComponentMovementWatcher (&editorContent), content (editorContent)
{
    content.addMouseListener (this, true);
}

HostKeyboard::~HostKeyboard()
{
    content.removeMouseListener (this);
}

void HostKeyboard::componentPeerChanged() {}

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
    if (auto* peer = textField.getPeer(); peer != nullptr && isInsideAnotherWindow (windowOf (*peer)))
    {
        const auto window = windowOf (*peer);
        const auto focus = GetFocus();

        if (focus != nullptr && ! isWithin (window, focus))
        {
            keysTakenFrom = focus;
            keysTakenInto = window;
        }
    }

    textField.grabKeyboardFocus();
}
