#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The asynchronous boxes of the preset windows, owned by nobody: each answer arrives after its
// box has closed, so whatever the callback touches it must reach weakly.
namespace presetalerts
{
// A warning with the framework's default button, no associated component and no callback.
void showWarning (const juce::String& title, const juce::String& message);

// A question with a confirming and a cancelling button; onConfirm runs only for the first.
void askQuestion (const juce::String& title, const juce::String& message,
                  const juce::String& confirmButton, const juce::String& cancelButton,
                  std::function<void()> onConfirm);
} // namespace presetalerts
