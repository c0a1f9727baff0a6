#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <functional>
#include <memory>

// One pose of the roll animation: scale, vertical offset (a fraction of the die's size,
// negative is up) and rotation in degrees, at time t of the roll (0..1).
struct RollKeyframe
{
    float t, scaleX, scaleY, yOffset, rotation;
};

extern const std::array<RollKeyframe, 5> rollKeyframes;

// The pose at time t (clamped to 0..1), smoothstepped between the keyframes around it.
RollKeyframe rollKeyframeAt (float t);

// Maps the 100 x 100 design space of a die onto a component: centred on (x, y), size pixels wide.
juce::AffineTransform diceTransform (float size, float x, float y, float scaleX, float scaleY, float rotationDegrees);

// The transform of one frame of a die in the given bounds; withRotation false keeps it upright.
// Returns nullopt when the bounds are empty.
std::optional<juce::AffineTransform> dicePose (juce::Rectangle<float> bounds, bool rolling, float rollFraction,
                                               bool hovered, bool enabled, bool withRotation);

// What both dice share: hover, the roll's clock and the call when a roll ends.
class RollingDie : public juce::Component,
                   public juce::TooltipClient,
                   private juce::Timer
{
public:
    ~RollingDie() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    juce::String getTooltip() override { return tooltipText; }

    std::function<void()> onRollFinished;
    juce::String tooltipText;
    bool rolling = false;
    bool hovered = false;
    int rollMs;
    juce::int64 rollStartMs = 0;

protected:
    explicit RollingDie (int rollDurationMs);

    // Starts the roll animation; onRollFinished follows when it has run its time.
    void startRoll();
    // The transform of the current frame (see dicePose).
    std::optional<juce::AffineTransform> currentPose (bool withRotation) const;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (RollingDie)
};

// A die that fires at the press and then rolls: a flat face with pips, or a small cube.
class DiceButton : public RollingDie
{
public:
    DiceButton();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The press action: a new face, onRoll, then the animation. Does nothing when disabled.
    void roll();

    // The SVG text of flat face n (1..6) in the given colours.
    static juce::String makeFaceSvg (int n, juce::Colour die, juce::Colour pip);

    std::function<void()> onRoll;
    int face = 5;
    bool cube3D = false;
    juce::Colour dieColour { 0xFF3A2056 };
    juce::Colour pipColour { 0xFFE9DEFB };
    std::array<std::unique_ptr<juce::Drawable>, 6> faceDrawables;
    juce::Random random { juce::Time::currentTimeMillis() };

private:
    void rebuildFaces();
    void paintCube (juce::Graphics&, const juce::AffineTransform&);
    static void drawPip (juce::Graphics&, float px, float py, juce::Colour base);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};

// A rounded button with a short text that rolls like a die and fires when the roll ends.
class TextDiceButton : public RollingDie
{
public:
    explicit TextDiceButton (const juce::String& text);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDiceButton)
};
