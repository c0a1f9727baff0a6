#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells its installer when the left or the right mouse button goes down anywhere on the
// desktop outside one window: in another window of this process, in the host, in another
// program or over the bare desktop. Every press still reaches its window. Message thread only.
// The record is the platform's own (editor/x11, editor/win32).
struct OutsideClickHook;

// Installs a hook for the window (may be null: every left or right press counts). Each press
// outside posts one call of a copy of the callback to the message loop, so the callback must be
// safe to run after the removal of the hook and after its owner is gone. Returns null when the
// desktop's presses cannot be seen; the callback is then dropped.
OutsideClickHook* installOutsideClickHook (juce::Component* window, std::function<void()> callback);

// Uninstalls and frees the hook; nothing for null.
void removeOutsideClickHook (OutsideClickHook* hook);
