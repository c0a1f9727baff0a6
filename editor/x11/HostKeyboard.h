#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Leaves the keyboard with the host while the editor sits in the host's window.
//
// The framework's X11 window makes itself the X input focus on every press in it (and on every
// toFront (true)), whether or not a component wants the keys; inside a host's window that takes
// the keys from the host, whose shortcuts then stop until the user clicks the host. While the
// watched component's window is a child of another program's window, its focus requests are
// made stale (see HostKeyboard.cpp), so a press leaves the X input focus where it is. A press
// in a text field takes the keys for it; a later press on any control that leaves the keys to
// the host gives them back to the window that had them. Message thread only.
class HostKeyboard : private juce::ComponentMovementWatcher,
                     private juce::MouseListener
{
public:
    explicit HostKeyboard (juce::Component& editorContent);
    ~HostKeyboard() override;

    // Marks root and everything below it as controls that neither want the keyboard nor take
    // it when pressed; text editors with what lies inside them, and `except` with its children,
    // keep theirs.
    static void leaveKeysToHost (juce::Component& root, const juce::Component* except = nullptr);

    // Gives the keyboard to a text field. Inside a host's window the X input focus moves to the
    // editor's window for it, and the window that had it is remembered for giving it back.
    static void takeKeysFor (juce::Component& textField);

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboard)
};
