#include "editor/platform/HostKeyboard.h"

using namespace juce;

// The framework's Windows peer takes the Windows focus only when a component grabs the keyboard:
// with every control but the text fields marked by leaveKeysToHost, a press on a control leaves
// the keys where they are, and a text field takes them by grabbing the keyboard. Windows needs
// nothing of the X11 half's stale focus requests.
HostKeyboard::HostKeyboard (Component& editorContent)
    : ComponentMovementWatcher (&editorContent), content (editorContent)
{
}

HostKeyboard::~HostKeyboard() = default;

void HostKeyboard::componentPeerChanged() {}

void HostKeyboard::mouseDown (const MouseEvent&) {}

void HostKeyboard::takeKeysFor (Component& textField)
{
    textField.grabKeyboardFocus();
}
