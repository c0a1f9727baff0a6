/*
 * Builds the preset windows' warning and question boxes through the default look-and-feel, shows
 * them modally and asynchronously, and keeps each one above the window that opened it. askQuestion
 * can rewire a box's buttons after it is made: buttonOf finds a button by its text among the box's
 * children, and for a click-only question the confirming button loses its shortcuts and focus
 * while Return and Escape move to the cancelling one. show hands the pressed button's result to
 * the callback, and only a result of 1 runs onConfirm.
 */
#include "editor/presets/PresetAlerts.h"

#include "editor/platform/QuestionStacking.h"

namespace presetalerts
{
namespace
{
// Matches on the visible button text, so a question whose two buttons share a text finds only the
// first.
juce::TextButton* buttonOf (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

// Checks first so that a key the box already gave this button, such as Escape on the cancelling
// one, is not added a second time.
void addShortcut (juce::Button& button, const juce::KeyPress& key)
{
    if (! button.isRegisteredForShortcut (key))
        button.addShortcut (key);
}

// The box the framework's asynchronous boxes show, made here so that it knows its opener.
juce::AlertWindow* makeBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                            const juce::StringArray& buttons)
{
    // With one button, as in showWarning, buttons[1] is out of range and gives an empty string,
    // and the count of 1 makes the look-and-feel add only the first button.
    return juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (title, message, buttons[0], buttons[1], {},
                                                                         icon, buttons.size(), nullptr);
}

void show (juce::AlertWindow* box, juce::Component* opener, std::function<void (int)> onResult)
{
    if (box == nullptr)
        return;

    // The box deletes itself when dismissed, so nothing here keeps a pointer to it after this
    // call.
    box->enterModalState (true, onResult != nullptr ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr, true);

    // The opener's top-level window, not the opener itself, is what the box is kept above.
    if (opener != nullptr)
        vellmox::keepAboveOpener (*box, opener->getTopLevelComponent());
}
} // namespace

void showWarning (const juce::String& title, const juce::String& message, juce::Component* opener)
{
    show (makeBox (juce::MessageBoxIconType::WarningIcon, title, message, { TRANS ("OK") }), opener, nullptr);
}

void askQuestion (const juce::String& title, const juce::String& message,
                  const juce::String& confirmButton, const juce::String& cancelButton,
                  std::function<void()> onConfirm, juce::Component* opener, Confirmation confirmation)
{
    auto* box = makeBox (juce::MessageBoxIconType::QuestionIcon, title, message, { confirmButton, cancelButton });

    // Only a click-only question is rewired; a box that failed to be made is passed on to show,
    // which ignores it.
    if (box != nullptr && confirmation == Confirmation::byClickOnly)
    {
        if (auto* confirm = buttonOf (*box, confirmButton))
        {
            // Removing every shortcut takes Return and the first-letter key away from the
            // confirming button.
            confirm->clearShortcuts();
            confirm->setWantsKeyboardFocus (false);
        }

        if (auto* cancel = buttonOf (*box, cancelButton))
        {
            addShortcut (*cancel, juce::KeyPress (juce::KeyPress::returnKey));
            addShortcut (*cancel, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    // onConfirm is moved into the callback, which alone keeps it alive until the box answers.
    show (box, opener, [onConfirm = std::move (onConfirm)] (int result)
    {
        if (result == 1 && onConfirm)
            onConfirm();
    });
}
} // namespace presetalerts
