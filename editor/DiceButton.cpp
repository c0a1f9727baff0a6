/*
 * Draws and animates the dice buttons. A roll is a timed animation: startRoll records a start time
 * and repaints every 60 ms, and paint asks currentPose for a transform that dicePose builds from
 * the smoothstepped keyframes. The timer ends the roll after rollMs and calls onRollFinished.
 * DiceButton picks a new face and calls onRoll at the press, then animates either a flat SVG face
 * or a shaded cube. TextDiceButton only animates. Both callbacks are run from a copy and followed
 * by a SafePointer check, because either may delete the component.
 */
#include "editor/DiceButton.h"

#include "editor/MonoLookAndFeel.h"

using namespace juce;

// Times must rise from 0 to 1. The first and last entries are the rest pose, so a roll starts and
// ends without a jump. Negative yOffset lifts the die, here by 0.24 of its size a quarter of the
// way in.
const std::array<RollKeyframe, 5> rollKeyframes { {
    { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
    { 0.25f, 0.96f, 1.06f, -0.24f, -15.0f },
    { 0.5f, 1.08f, 0.92f, 0.0f, 0.0f },
    { 0.7f, 0.98f, 1.02f, -0.1f, 8.0f },
    { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
} };

RollKeyframe rollKeyframeAt (float t)
{
    t = jlimit (0.0f, 1.0f, t);

    // Blends from the keyframe before the first one at or after t. Example: t 0.375 lies halfway
    // between 0.25 and 0.5, so u is 0.5 and smoothstep keeps s at 0.5. scaleY is then 1.06 + (0.92
    // - 1.06) * 0.5 = 0.99.
    for (size_t i = 1; i < rollKeyframes.size(); ++i)
    {
        const auto& next = rollKeyframes[i];

        if (next.t >= t)
        {
            const auto& prev = rollKeyframes[i - 1];
            // jmax keeps the division finite if two keyframes share a time.
            const float u = (t - prev.t) / jmax (next.t - prev.t, 0.000001f);
            const float s = u * u * (3.0f - 2.0f * u);
            auto mix = [s] (float a, float b) { return a + (b - a) * s; };
            return { t, mix (prev.scaleX, next.scaleX), mix (prev.scaleY, next.scaleY),
                     mix (prev.yOffset, next.yOffset), mix (prev.rotation, next.rotation) };
        }
    }

    return { t, 1.0f, 1.0f, 0.0f, 0.0f };
}

AffineTransform diceTransform (float size, float x, float y, float scaleX, float scaleY, float rotationDegrees)
{
    // The order matters. The 100-unit design square is moved so its centre (50, 50) is at the
    // origin, squashed, and rotated about that centre. It is then scaled so 100 units become size
    // pixels and moved to (x, y). Example: with size 47 the design point (100, 50) lands 23.5
    // pixels right of x when unrotated.
    return AffineTransform::translation (-50.0f, -50.0f)
        .scaled (scaleX, scaleY)
        .rotated (rotationDegrees * MathConstants<float>::pi / 180.0f)
        .scaled (size / 100.0f)
        .translated (x, y);
}

std::optional<AffineTransform> dicePose (Rectangle<float> bounds, bool rolling, float rollFraction,
                                         bool hovered, bool enabled, bool withRotation)
{
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return std::nullopt;

    // Example: bounds of 40 x 50 give a die 37.6 pixels wide.
    const float size = 0.94f * jmin (bounds.getWidth(), bounds.getHeight());
    float scaleX = 1.0f, scaleY = 1.0f, yOffset = 0.0f, rotation = 0.0f;

    // A roll's pose replaces the hover growth, and a disabled die shrinks to 92% on top of either.
    if (rolling)
    {
        const auto k = rollKeyframeAt (rollFraction);
        scaleX = k.scaleX;
        scaleY = k.scaleY;
        yOffset = k.yOffset;
        rotation = k.rotation;
    }
    else if (hovered && enabled)
    {
        scaleX = scaleY = 1.04f;
    }

    if (! enabled)
    {
        scaleX *= 0.92f;
        scaleY *= 0.92f;
    }

    // yOffset is in die sizes: -0.24 with a 37.6-pixel die lifts the centre by about 9 pixels.
    return diceTransform (size, bounds.getCentreX(), bounds.getCentreY() + yOffset * size,
                          scaleX, scaleY, withRotation ? rotation : 0.0f);
}

namespace
{
MonoLookAndFeel& monoOf (Component& c)
{
    // Falls back to the shared MonoLookAndFeel when the component's look-and-feel is another
    // class.
    if (auto* mono = dynamic_cast<MonoLookAndFeel*> (&c.getLookAndFeel()))
        return *mono;

    return MonoLookAndFeel::getInstance();
}

float rollFraction (int64 startMs, int lengthMs)
{
    // A zero or negative duration counts as finished. The fraction is not clamped here and can
    // pass 1 in a late frame; rollKeyframeAt clamps it.
    if (lengthMs <= 0)
        return 1.0f;

    return (float) (Time::currentTimeMillis() - startMs) / (float) lengthMs;
}

// Elapsed time of a roll, on the low 32 bits of both clocks.
int elapsedSince (int64 startMs)
{
    // Unsigned 32-bit subtraction stays correct across a wrap of the low bits: a start of
    // 0xFFFFFFF0 and a now of 0x10 give 32 ms.
    return (int) ((uint32) Time::currentTimeMillis() - (uint32) startMs);
}

String svgColour (Colour c)
{
    // Writes #RRGGBB for the SVG fill attributes; the colour's alpha is dropped.
    return String::formatted ("#%02X%02X%02X", (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
}

// Pip layouts for faces 1 to 6 in the 100-unit design space. Each circle carries the placeholder
// PIPCOLOR, which makeFaceSvg replaces with the pip colour.
const char* const facePips[6] = {
    R"(<circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/>)",
    R"(<circle cx="34" cy="31.2" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="64.8" r="5.5" fill="PIPCOLOR"/>)",
    R"(<circle cx="32.4" cy="29.5" r="5.5" fill="PIPCOLOR"/><circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="67.6" cy="66.6" r="5.5" fill="PIPCOLOR"/>)",
    R"(<circle cx="34" cy="31.2" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="31.2" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="64.8" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="64.8" r="5.5" fill="PIPCOLOR"/>)",
    R"(<circle cx="32.4" cy="29.5" r="5.5" fill="PIPCOLOR"/><circle cx="67.6" cy="29.5" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/><circle cx="32.4" cy="66.6" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="67.6" cy="66.6" r="5.5" fill="PIPCOLOR"/>)",
    R"(<circle cx="34" cy="27" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="27" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="48" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="69" r="5.5" fill="PIPCOLOR"/><circle cx="66" cy="69" r="5.5" fill="PIPCOLOR"/>)",
};
} // namespace

//==============================================================================
RollingDie::RollingDie (int rollDurationMs) : rollMs (rollDurationMs)
{
    setMouseCursor (MouseCursor::PointingHandCursor);
}

RollingDie::~RollingDie()
{
    // Stops the timer so no callback reaches a die that is being destroyed.
    stopTimer();
}

void RollingDie::mouseEnter (const MouseEvent&)  { hovered = true; repaint(); }
void RollingDie::mouseExit (const MouseEvent&)   { hovered = false; repaint(); }
void RollingDie::lookAndFeelChanged()            { repaint(); }

void RollingDie::startRoll()
{
    rolling = true;
    // Calling this during a roll resets the clock, so the animation starts over.
    rollStartMs = Time::currentTimeMillis();
    // With 60 ms frames, an 800 ms roll gets about 13 repaints.
    startTimer (60);
    repaint();
}

std::optional<AffineTransform> RollingDie::currentPose (bool withRotation) const
{
    return dicePose (getLocalBounds().toFloat(), rolling, rollFraction (rollStartMs, rollMs),
                     hovered, isEnabled(), withRotation);
}

void RollingDie::timerCallback()
{
    // rolling is cleared before the last repaint, so the final frame shows the rest pose.
    if (elapsedSince (rollStartMs) >= rollMs)
    {
        rolling = false;
        stopTimer();

        if (onRollFinished)
        {
            // The action may delete the die (a plug-in or preset load rebuilds the editor): the
            // callback runs from a copy, and only a die that still exists is repainted.
            Component::SafePointer<RollingDie> alive (this);
            const auto callback = onRollFinished;
            callback();

            if (alive == nullptr)
                return;
        }
    }

    repaint();
}

//==============================================================================
DiceButton::DiceButton() : RollingDie (800)
{
    rebuildFaces();
}

String DiceButton::makeFaceSvg (int n, Colour die, Colour pip)
{
    // Face numbers outside 1..6 are clamped. The body is the same rounded 80 x 84 rectangle that
    // TextDiceButton draws.
    n = jlimit (1, 6, n);
    return String (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                   R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)"
                   R"(<rect x="10" y="6" width="80" height="84" rx="14" ry="14" fill=")")
         + svgColour (die) + "\"/>"
         + String (facePips[n - 1]).replace ("PIPCOLOR", svgColour (pip))
         + "</svg>";
}

// The drawables take the colours held at the time of this call; the constructor is its only caller
// here.
void DiceButton::rebuildFaces()
{
    for (int n = 1; n <= 6; ++n)
    {
        const auto svg = makeFaceSvg (n, dieColour, pipColour).toStdString();
        // A face whose SVG fails to parse stays null, and paint then draws nothing for it.
        faceDrawables[(size_t) n - 1] = Drawable::createFromImageData (svg.data(), svg.size());
    }
}

void DiceButton::mouseDown (const MouseEvent&)   { roll(); }

void DiceButton::roll()
{
    if (! isEnabled())
        return;

    int next = face;

    // Draws again until the face differs, so every roll shows a change.
    while (next == face)
        next = random.nextInt (6) + 1;

    face = next;

    // face is set before onRoll runs, so the action can read the new value.
    if (onRoll)
    {
        // The action may delete the die (its owner rebuilds): it runs from a copy, and only
        // what still exists is animated.
        Component::SafePointer<DiceButton> alive (this);
        const auto callback = onRoll;
        callback();

        if (alive == nullptr)
            return;
    }

    startRoll();
}

void DiceButton::paint (Graphics& g)
{
    // The cube stays upright during a roll; only the flat face tilts with the keyframes' rotation.
    const auto pose = currentPose (! cube3D);

    if (! pose)
        return;

    if (cube3D)
    {
        paintCube (g, *pose);
        return;
    }

    // A disabled face is drawn at 40% opacity.
    if (auto& drawable = faceDrawables[(size_t) jlimit (1, 6, face) - 1])
        drawable->draw (g, isEnabled() ? 1.0f : 0.4f, *pose);
}

void DiceButton::drawPip (Graphics& g, float px, float py, Colour base)
{
    // A radial gradient from white just above and left of the centre to a lighter base gives each
    // pip a highlight.
    g.setGradientFill (ColourGradient (Colours::white, px - 1.35f, py - 1.35f,
                                       base.brighter (0.5f), px + 4.5f, py + 4.5f, true));
    g.fillEllipse (px - 4.5f, py - 4.5f, 9.0f, 9.0f);
    g.setColour (Colours::black.withAlpha (0.4f));
    g.drawEllipse (px - 4.2f, py - 4.2f, 8.4f, 8.4f, 0.5f);
}

void DiceButton::paintCube (Graphics& g, const AffineTransform& transform)
{
    Graphics::ScopedSaveState saved (g);
    // From here on, all coordinates are in the 100-unit design space; the saved state removes the
    // pose transform when painting ends.
    g.addTransform (transform);

    const auto base = monoOf (*this).getWidgetColour();

    auto quad = [] (Point<float> a, Point<float> b, Point<float> c, Point<float> d)
    {
        Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        p.lineTo (c);
        p.lineTo (d);
        p.closeSubPath();
        return p;
    };

    // Three faces of an isometric cube meeting at (50, 43): the left side, the right side and the
    // top.
    const auto left = quad ({ 20, 26 }, { 50, 43 }, { 50, 73 }, { 20, 56 });
    const auto right = quad ({ 80, 26 }, { 80, 56 }, { 50, 73 }, { 50, 43 });
    const auto top = quad ({ 50, 9 }, { 80, 26 }, { 50, 43 }, { 20, 26 });

    auto linear = [&g] (Colour c1, float x1, float y1, Colour c2, float x2, float y2)
    {
        g.setGradientFill (ColourGradient (c1, x1, y1, c2, x2, y2, false));
    };

    // Each side gets a base gradient, then a dark overlay toward its outer edge. The top is
    // lightest of the three.
    linear (base.darker (0.05f), 20, 26, base.darker (0.28f), 50, 73);
    g.fillPath (left);
    linear (Colours::black.withAlpha (0.45f), 20, 41, Colours::transparentBlack, 35, 34.5f);
    g.fillPath (left);

    linear (base.brighter (0.15f), 80, 26, base, 50, 73);
    g.fillPath (right);
    linear (Colours::transparentBlack, 65, 34.5f, Colours::black.withAlpha (0.35f), 80, 41);
    g.fillPath (right);

    linear (base.brighter (0.5f), 50, 9, base.brighter (0.15f), 50, 43);
    g.fillPath (top);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.28f), 30, 30, Colours::transparentBlack, 50, 43, true));
    g.fillPath (top);

    g.setColour (Colour (0xFF1A0A30).withAlpha (0.7f));
    for (auto* face3D : { &left, &right, &top })
        g.strokePath (*face3D, PathStrokeType (0.6f));

    // Four pips lie on the top, two on the right side and one on the left.
    const Point<float> pips[] = { { 50, 18.52f }, { 63.2f, 26 }, { 36.8f, 26 }, { 50, 33.48f },
                                  { 70.4f, 40.44f }, { 59, 58.9f }, { 35, 49.5f } };
    for (auto p : pips)
        drawPip (g, p.x, p.y, base);
}

//==============================================================================
TextDiceButton::TextDiceButton (const String& textToShow)
    : RollingDie (600), text (textToShow)
{
}

void TextDiceButton::mouseDown (const MouseEvent&)
{
    // The press only starts the animation; any action belongs in onRollFinished.
    if (isEnabled())
        startRoll();
}

void TextDiceButton::paint (Graphics& g)
{
    const bool enabled = isEnabled();
    // The text die always tilts with the keyframes.
    const auto pose = currentPose (true);

    if (! pose)
        return;

    Graphics::ScopedSaveState saved (g);
    g.addTransform (*pose);

    auto& mono = monoOf (*this);
    const auto base = mono.getWidgetColour();
    const float a = enabled ? 1.0f : 0.4f;
    const bool lit = hovered && enabled;
    // The same body rectangle as the SVG faces, so both kinds of die share one outline.
    const Rectangle<float> body (10, 6, 80, 84);

    const auto topColour = lit ? base.brighter (0.28f) : base.brighter (0.15f);
    g.setGradientFill (ColourGradient (topColour.withAlpha (a), 50, 6, base.darker (0.2f).withAlpha (a), 50, 90, false));
    g.fillRoundedRectangle (body, 14.0f);

    g.setGradientFill (ColourGradient (Colours::white.withAlpha (hovered ? 0.1f : 0.06f), 50, 6,
                                       Colours::transparentBlack, 50, 48, false));
    g.fillRoundedRectangle (body, 14.0f);

    const auto outline = hovered ? mono.getOutlineColour().brighter (0.3f) : Colours::black;
    g.setColour (outline.withAlpha (enabled ? 0.55f : 0.25f));
    g.drawRoundedRectangle ({ 10.5f, 6.5f, 79.0f, 83.0f }, 14.0f, 1.0f);

    g.setColour (mono.getThemeTextColour().withAlpha (enabled ? 1.0f : 0.35f));
    g.setFont (Font (mono.typefaceName, "Bold", 30.0f));
    // The label is uppercased and fitted to a single line inside the body.
    g.drawFittedText (text.toUpperCase(), Rectangle<int> (10, 6, 80, 84), Justification::centred, 1);
}
