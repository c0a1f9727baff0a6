#include "editor/presets/PresetAlerts.h"

namespace presetalerts
{
void showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void askQuestion (const juce::String& title, const juce::String& message,
                  const juce::String& confirmButton, const juce::String& cancelButton,
                  std::function<void()> onConfirm)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (confirmButton)
                                      .withButton (cancelButton),
                                  [onConfirm = std::move (onConfirm)] (int result)
                                  {
                                      if (result == 1 && onConfirm)
                                          onConfirm();
                                  });
}
} // namespace presetalerts
