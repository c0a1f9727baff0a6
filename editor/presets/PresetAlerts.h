#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The asynchronous boxes of the preset windows, owned by nobody: each answer arrives after its
// box has closed, so whatever the callback touches it must reach weakly. A box opened from a
// window (the preset browser, the save dialog) names it as its opener and stays above it while
// it is shown; a press on the box is still a press outside that window.
namespace presetalerts
{
// A warning with the framework's default button, no associated component and no callback.
void showWarning (const juce::String& title, const juce::String& message, juce::Component* opener = nullptr);

// How a question's confirming button can be pressed: by Return, its letter or a click, or by a
// click alone (Return and Escape then answer with the cancelling button, and the confirming
// button never takes the keyboard focus).
enum class Confirmation { byKeyOrClick, byClickOnly };

// A question with a confirming and a cancelling button; onConfirm runs only for the first.
void askQuestion (const juce::String& title, const juce::String& message,
                  const juce::String& confirmButton, const juce::String& cancelButton,
                  std::function<void()> onConfirm, juce::Component* opener = nullptr,
                  Confirmation confirmation = Confirmation::byKeyOrClick);
} // namespace presetalerts
