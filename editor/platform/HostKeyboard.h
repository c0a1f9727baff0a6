#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Leaves the keyboard with the host while the editor sits in the host's window.
//
// Inside a host's window only text fields take the keyboard: a press on any other control
// leaves the keys where they are (with the host, whose shortcuts keep working), a press in a
// text field takes them for it, and a later press on a control that leaves the keys to the
// host gives them back to the window that had them, where the window system needs that (see
// each platform's HostKeyboard.cpp). Message thread only.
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

    // Gives the keyboard to a text field, also inside a host's window.
    static void takeKeysFor (juce::Component& textField);

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboard)
};
