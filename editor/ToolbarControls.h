#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round glyph buttons of the toolbar and the preset row. Each draws the shared round
// background first and its glyph on top; the owner wires the framework's click callback.
class TransportBtn : public juce::Button
{
public:
    using juce::Button::Button;

    // The circle of a button of this size: diameter min(w, h) - 4, centred.
    static juce::Rectangle<float> circleFor (float width, float height);

    // White at 0.82 while down, 0.95 while highlighted, 0.75 otherwise; 0.25 while disabled
    // when the button has a disabled look.
    static juce::Colour glyphColour (bool enabled, bool highlighted, bool down, bool hasDisabledLook);

protected:
    juce::Rectangle<float> circle() const { return circleFor ((float) getWidth(), (float) getHeight()); }
    juce::Colour glyphColour (bool highlighted, bool down, bool hasDisabledLook = true) const
    {
        return glyphColour (isEnabled(), highlighted, down, hasDisabledLook);
    }
};

// The round background of a toolbar button within the circle bounds c.
void drawTransportBackground (juce::Graphics& g, juce::Rectangle<float> c, bool highlighted, bool down);

// The floppy-disk glyph of the two save buttons; leaves colour as the current colour.
void drawSaveGlyph (juce::Graphics& g, juce::Rectangle<float> c, float size, juce::Colour colour);

// The step marks under the undo and redo hooks: min(count, 3) circles of diameter 0.09 d in a
// row centred on the circle's centre; none for a count of 0 or less.
juce::Array<juce::Rectangle<float>> stepMarkBounds (juce::Rectangle<float> circle, int stepCount);

class UndoBtn : public TransportBtn
{
public:
    UndoBtn() : TransportBtn ("Undo") {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int stepCount = 0;
};

class RedoBtn : public TransportBtn
{
public:
    RedoBtn() : TransportBtn ("Redo") {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int stepCount = 0;
};

class SaveNewBtn : public TransportBtn
{
public:
    SaveNewBtn() : TransportBtn ("Save as new preset") {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

class OverwriteBtn : public SaveNewBtn
{
public:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

class CogwheelButton : public TransportBtn
{
public:
    CogwheelButton() : TransportBtn ("Preferences") {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The cog's outline with its hole, centred on (cx, cy) with tip radius 0.4 d.
    static juce::Path makeCogPath (float cx, float cy, float d);
};

// The intensity dragger's arithmetic, in percent.
namespace intensity
{
// Dragging upwards raises the value: 0.5 per pixel, 0.08 with Shift; clamped to 0..100.
double dragValue (double startValue, float startY, float currentY, bool fine);
// One wheel event: delta y x 10, a tenth of that with Shift; clamped to 0..100.
double wheelValue (double value, float wheelDeltaY, bool fine);
// The text shown for a value: rounded to the nearest whole number, ties to even, and "%".
juce::String displayText (double value);
} // namespace intensity
