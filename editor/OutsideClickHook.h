#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells its installer when the left or the right mouse button goes down anywhere on the
// desktop outside one window: in another window of this process, in the host, in another
// program or over the bare desktop. Built on XInput 2 raw presses (which grab nothing, so
// every press still reaches its window); presses in Wayland-native windows are not seen.
// Message thread only.
struct OutsideClickHook
{
    // The window outside which presses count. Its native window is read afresh at each press,
    // since the framework recreates a window's X window when its always-on-top state changes.
    // Null (or gone, or not on the desktop) means every left or right press counts.
    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> callback;
    int listenerId = 0;
};

// The decision for one press: X button number (1 left, 3 right count), the top-level window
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
