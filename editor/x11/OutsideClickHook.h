#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

// Tells its installer when the left or the right mouse button goes down anywhere on the
// desktop outside one window: in another window of this process, in the host, in another
// program or over the bare desktop. Built on XInput 2 raw presses (which grab nothing, so
// every press still reaches its window); presses in Wayland-native windows are not seen.
// Message thread only.
//
// A raw press carries no position. Where the framework also receives the press (over one of
// this process's windows) the decision follows the component the framework delivered it to,
// whichever of the two arrives first: the press that opens a menu or a question box over the
// pointer is still the press inside that it was. Elsewhere the window under the pointer when
// the raw press arrives decides.
struct OutsideClickHook : public juce::MouseListener
{
    // The window outside which presses count. Its native window is read afresh at each press,
    // since the framework recreates a window's X window when its always-on-top state changes.
    // Null (or gone, or not on the desktop) means every left or right press counts.
    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> callback;
    int listenerId = 0;

    // Presses that one side has seen and the other not yet, oldest first, with the time they
    // arrived: the framework's (delivered inside the window or not), and raw presses that the
    // framework is still to deliver.
    struct FrameworkPress { bool inside; juce::uint32 arrived; };
    std::deque<FrameworkPress> frameworkPressesAhead;
    std::deque<juce::uint32> rawPressesAhead;

    // The framework's presses, from the desktop's global mouse listeners.
    void mouseDown (const juce::MouseEvent&) override;
    // A raw press of a logical button.
    void rawPress (int button);

private:
    void dropStalePresses();
    void post();
};

// The decision for one press: logical button (1 left and 3 right count), the top-level window
// under the pointer (0 over the bare desktop) and the top-level window of the installer's
// window (0 when there is none).
bool isOutsidePress (int button, unsigned long topLevelUnderPointer, unsigned long topLevelOfWindow) noexcept;

// Installs a hook for the window (may be null). Each press outside posts one call of a copy of
// the callback to the message loop, so the callback must be safe to run after the removal of
// the hook and after its owner is gone. Returns null when the desktop's presses cannot be seen
// (no X display, or no XInput 2); the callback is then dropped.
OutsideClickHook* installOutsideClickHook (juce::Component* window, std::function<void()> callback);

// Uninstalls and frees the hook; nothing for null.
void removeOutsideClickHook (OutsideClickHook* hook);
