/*
 * Walks the component tree depth first and turns off keyboard focus everywhere except in text
 * editors, the excepted subtree, and their children.
 */
#include "editor/platform/HostKeyboard.h"

using namespace juce;

void HostKeyboard::leaveKeysToHost (Component& root, const Component* except)
{
    if (&root == except || dynamic_cast<TextEditor*> (&root) != nullptr)
        return;

    root.setWantsKeyboardFocus (false);
    root.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : root.getChildren())
        leaveKeysToHost (*child, except);
}
