#pragma once

#include "editor/platform/OutsideClickHook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

// The outside-click hook on X11, built on XInput 2 raw presses (which grab nothing, so
// every press still reaches its window); presses in Wayland-native windows are not seen.
// installOutsideClickHook gives null without an X display or without XInput 2.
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
