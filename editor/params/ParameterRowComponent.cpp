#include "editor/params/ParameterRowComponent.h"

#include "editor/MonoLookAndFeel.h"

using namespace juce;

LockToggleButton::LockToggleButton()
    : Button ("Lock")
{
    setButtonText ({});
    setClickingTogglesState (true);
}

void LockToggleButton::paintButton (Graphics& g, bool, bool)
{
    auto& mono = MonoLookAndFeel::getInstance();
    const auto base = mono.getWidgetColour();
    const auto themeText = mono.getThemeTextColour();

    auto b = getLocalBounds().toFloat();
    const Rectangle<float> r (b.getX() + 1.5f, b.getY() + 2.0f,
                              jmax (0.0f, b.getWidth() - 3.0f), jmax (0.0f, b.getHeight() - 4.0f));
    const float corner = r.getHeight() * 0.5f;
    const bool locked = getToggleState();
    const auto cx = r.getCentreX();
    Colour textColour;

    if (locked)
    {
        g.setColour (base.darker (0.28f));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.28f), cx, r.getY(),
                                           Colours::transparentBlack, cx, r.getY() + 0.45f * r.getHeight(), false));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.0f), cx, r.getY() + r.getHeight() * 0.5f,
                                           base.brighter (0.12f).withAlpha (0.22f), cx, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
        g.setColour (base.darker (0.55f));
        g.drawRoundedRectangle (r, corner, 0.8f);
        textColour = Colour (0xFFE8A040);
    }
    else
    {
        g.setColour (Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (r.translated (0.0f, 1.5f), corner);
        g.setGradientFill (ColourGradient (base.brighter (0.18f), cx, r.getY(), base.darker (0.08f), cx, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colours::white.withAlpha (0.1f));
        g.fillRoundedRectangle (r.withHeight (jmax (0.0f, r.getHeight() * 0.48f)), corner);
        g.setColour (base.brighter (0.08f));
        g.drawRoundedRectangle (r, corner, 0.8f);
        textColour = themeText.withAlpha (0.55f);
    }

    g.setColour (textColour);
    g.setFont (Font (mono.typefaceName, "Bold", 9.5f));
    g.drawText (locked ? "Locked" : "Unlocked",
                Rectangle<int> ((int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight()),
                Justification::centred, false);
}

//==============================================================================
ParameterRowComponent::ParameterRowComponent (const String& parameterName, const String& displayText, int index)
    : name (parameterName),
      lowerName (parameterName.toLowerCase()),
      parameterIndex (index)
{
    addAndMakeVisible (lockSwitch);
    lockSwitch.onClick = [this]
    {
        if (onLockChanged)
            onLockChanged (*this, lockSwitch.getToggleState());
    };

    label.setText (displayText, dontSendNotification);
    label.setJustificationType (Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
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
    lockSwitch.setBounds (getWidth() - 82, 1, 72, h);
    label.setBounds (2, 1, getWidth() - 87, h);
}
