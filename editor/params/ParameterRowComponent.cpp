/*
 * Draws each row's lock switch as a pill and lays out the row. Switch clicks and presses on the
 * row are forwarded to the owner's callbacks with the row itself, so one handler can serve every
 * row.
 */
#include "editor/params/ParameterRowComponent.h"

#include "editor/platform/HostKeyboard.h"
#include "editor/MonoLookAndFeel.h"

using namespace juce;

LockToggleButton::LockToggleButton()
    : Button ("Lock")
{
    setButtonText ({});
    // The click flips the toggle state before onClick runs, so paint and the row's handler both
    // see the new state.
    setClickingTogglesState (true);
}

void LockToggleButton::paintButton (Graphics& g, bool, bool)
{
    const bool locked = getToggleState();
    MonoLookAndFeel::getInstance().drawPillSwitch (g, getWidth(), getHeight(), locked, locked ? "Locked" : "Unlocked");
}

//==============================================================================
ParameterRowComponent::ParameterRowComponent (const String& parameterName, const String& displayText, int index)
    : name (parameterName),
      lowerName (parameterName.toLowerCase()),
      parameterIndex (index)
{
    addAndMakeVisible (lockSwitch);
    // Reports the state after the click; if no handler is set, the click changes only the switch.
    lockSwitch.onClick = [this]
    {
        if (onLockChanged)
            onLockChanged (*this, lockSwitch.getToggleState());
    };

    label.setText (displayText, dontSendNotification);
    label.setJustificationType (Justification::centredLeft);
    // Presses on the text fall through to the row's mouseDown, so the whole row takes clicks.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // Called after both children are added, so the walk reaches the switch and the label too.
    HostKeyboard::leaveKeysToHost (*this);
}

ParameterRowComponent::~ParameterRowComponent() = default;

void ParameterRowComponent::mouseDown (const MouseEvent& e)
{
    if (onClicked)
        onClicked (*this, e.mods);
}

void ParameterRowComponent::paint (Graphics& g)
{
    if (selected)
        g.fillAll (Colour (0xFF2979FF).withAlpha (0.2f));
}

void ParameterRowComponent::resized()
{
    const int h = jmax (0, getHeight() - 2);
    // With a 24-pixel row, h is 22. The switch spans from width-82 to width-10, and the label ends
    // at width-85, 3 pixels before it.
    lockSwitch.setBounds (getWidth() - 82, 1, 72, h);
    label.setBounds (2, 1, getWidth() - 87, h);
}
