/*
 * Paints the toolbar's round buttons and drives the main component's intensity readout and logo
 * banner. Every button draws its circle with drawTransportBackground and then a glyph in the
 * colour from glyphColour; undo and redo also add up to three step dots from stepMarkBounds. The
 * intensity dragger keeps its value in 0 to 100 through the pure functions in intensity, which
 * turn vertical drags and wheel moves into new values, and shows that value as a rounded
 * percentage. The banner scales two drawables to a shared width and stacks them at the bottom
 * right.
 */
#include "editor/ToolbarControls.h"

#include "editor/MainComponent.h"
#include "editor/MonoLookAndFeel.h"

using namespace juce;

namespace
{
// Falls back to the shared instance when the component's look-and-feel is another class, so
// callers can always use makeFont.
MonoLookAndFeel& monoLookOf (Component& c)
{
    if (auto* mono = dynamic_cast<MonoLookAndFeel*> (&c.getLookAndFeel()))
        return *mono;

    return MonoLookAndFeel::getInstance();
}

Rectangle<float> reducedNotBelowZero (Rectangle<float> r, float amount)
{
    return { r.getX() + amount, r.getY() + amount,
             jmax (0.0f, r.getWidth() - 2.0f * amount), jmax (0.0f, r.getHeight() - 2.0f * amount) };
}

// The gradient runs straight down at a fixed x, so the fill varies only vertically.
void fillVertical (Graphics& g, const Path& shape, Colour top, float topY, Colour bottom, float bottomY, float x)
{
    g.setGradientFill (ColourGradient (top, x, topY, bottom, x, bottomY, false));
    g.fillPath (shape);
}

// Strokes an L-shaped hook and fills a triangular head at the end of its bar; every offset scales
// with the diameter d, so the glyph grows with the button.
void drawHookAndArrow (Graphics& g, float cx, float cy, float d, float direction, Colour colour)
{
    // direction -1 points left (undo), +1 right (redo).
    const auto x0 = cx - direction * 0.02f * d;
    const auto y0 = cy + 0.04f * d;

    Path hook;
    // The upright stub of the hook stands on the side opposite the head and rises 0.2 d above the
    // bar.
    hook.startNewSubPath (x0 - direction * 0.26f * d, y0 - 0.2f * d);
    hook.lineTo (x0 - direction * 0.26f * d, y0);
    hook.lineTo (x0 + direction * 0.26f * d, y0);

    g.setColour (colour);
    g.strokePath (hook, PathStrokeType (0.1f * d, PathStrokeType::curved, PathStrokeType::rounded));

    Path head;
    // The tip sits at the bar's end, and the base lies 0.18 d back and spans 0.3 d in height.
    head.addTriangle (x0 + direction * 0.26f * d, y0,
                      x0 + direction * 0.08f * d, y0 - 0.15f * d,
                      x0 + direction * 0.08f * d, y0 + 0.15f * d);
    g.fillPath (head);
}

void paintHistoryButton (Graphics& g, Rectangle<float> c, int stepCount,
                         bool highlighted, bool down, Colour glyph, float direction)
{
    drawTransportBackground (g, c, highlighted, down);
    const auto d = c.getWidth();
    drawHookAndArrow (g, c.getCentreX(), c.getCentreY(), d, direction, glyph);

    // The step dots are painted after the arrow, over it, at 0.55 of the glyph's alpha.
    g.setColour (glyph.withAlpha (0.55f));

    for (auto& mark : stepMarkBounds (c, stepCount))
        g.fillEllipse (mark);
}
} // namespace

//==============================================================================
Rectangle<float> TransportBtn::circleFor (float width, float height)
{
    // The circle is 4 smaller than the shorter side and centred: for 30 by 24 it is 20 across, at
    // (5, 2).
    const auto d = jmin (width, height) - 4.0f;
    return { (width - d) / 2.0f, (height - d) / 2.0f, d, d };
}

Colour TransportBtn::glyphColour (bool enabled, bool highlighted, bool down, bool hasDisabledLook)
{
    // A disabled button dims only if it opts into the disabled look. Otherwise down takes priority
    // over highlighted: 0.82, then 0.95, and 0.75 at rest.
    if (! enabled && hasDisabledLook)
        return Colours::white.withAlpha (0.25f);

    return Colours::white.withAlpha (down ? 0.82f : (highlighted ? 0.95f : 0.75f));
}

void drawTransportBackground (Graphics& g, Rectangle<float> c, bool highlighted, bool down)
{
    // Colours come from the shared instance, since the function gets no component.
    auto& look = MonoLookAndFeel::getInstance();
    const auto base = look.getWidgetColour();
    const auto outlineLight = look.getOutlineColour().brighter (0.3f);
    const auto x = c.getX(), y = c.getY(), w = c.getWidth(), h = c.getHeight();
    const auto cx = c.getCentreX();

    Path body;
    body.addEllipse (c);
    const auto rim = reducedNotBelowZero (c, 0.5f);

    // In the pressed state it draws a darker fill, a black shade over the top half and a dark rim,
    // with no shadow or halo. The return skips all of the raised drawing.
    if (down)
    {
        fillVertical (g, body, base, y, base.darker (0.2f).darker (0.15f), y + h, cx);
        fillVertical (g, body, Colours::black.withAlpha (0.4f), y, Colours::transparentBlack, y + h / 2.0f, cx);
        g.setColour (Colours::black.withAlpha (0.4f));
        g.drawEllipse (rim, 0.8f);
        return;
    }

    // In the raised state it draws a shadow shifted down (further when highlighted), then a faint
    // white radial gradient centred a quarter of the way down, then the vertical body gradient.
    const auto shadowAlpha = highlighted ? 0.35f : 0.3f;
    g.setColour (Colours::black.withAlpha (shadowAlpha));
    g.fillEllipse (x - 0.5f, y + (highlighted ? 2.0f : 1.5f), w + 1.0f, h + 1.0f);

    g.setGradientFill (ColourGradient (Colours::white.withAlpha (highlighted ? 0.12f : 0.1f), cx, y + h / 4.0f,
                                       Colours::transparentBlack, cx, y + h / 2.0f, true));
    g.fillPath (body);

    fillVertical (g, body, base.brighter (highlighted ? 0.28f : 0.15f), y, base.darker (0.2f), y + h, cx);

    // When highlighted it adds a light rim plus a 3-thick faint halo 1.5 outside the circle. At
    // rest it strokes a white rim and then a black one on the same ellipse.
    if (highlighted)
    {
        g.setColour (outlineLight.withAlpha (0.55f));
        g.drawEllipse (rim, 0.8f);
        g.setColour (outlineLight.withAlpha (0.18f));
        g.drawEllipse (x - 1.5f, y - 1.5f, w + 3.0f, h + 3.0f, 3.0f);
    }
    else
    {
        g.setColour (Colours::white.withAlpha (0.18f));
        g.drawEllipse (rim, 0.8f);
        g.setColour (Colours::black.withAlpha (0.35f));
        g.drawEllipse (rim, 0.8f);
    }
}

void drawSaveGlyph (Graphics& g, Rectangle<float> c, float size, Colour colour)
{
    // The disk is a square half the circle's diameter, shifted 0.02 size down, with three corners
    // rounded by r and the top right corner cut diagonally by cut.
    const auto s = 0.5f * size;
    const auto left = c.getCentreX() - s / 2.0f;
    const auto top = c.getCentreY() - s / 2.0f + 0.02f * size;
    const auto r = 0.08f * s;
    const auto cut = 0.22f * s;

    Path disk;
    disk.startNewSubPath (left + r, top);
    disk.lineTo (left + s - cut, top);
    disk.lineTo (left + s, top + cut);
    disk.lineTo (left + s, top + s - r);
    disk.quadraticTo (left + s, top + s, left + s - r, top + s);
    disk.lineTo (left + r, top + s);
    disk.quadraticTo (left, top + s, left, top + s - r);
    disk.lineTo (left, top + r);
    disk.quadraticTo (left, top, left + r, top);
    disk.closeSubPath();

    g.setColour (colour);
    g.fillPath (disk);

    // Two windows are filled in the theme background at 0.45 alpha over the glyph: an upper one
    // left of the cut and a lower centred one.
    g.setColour (MonoLookAndFeel::getInstance().getThemeBackgroundColour().withAlpha (0.45f));
    g.fillRoundedRectangle (left + 0.12f * s, top + r, (s - 0.12f * s - cut) * 0.88f, 0.32f * s, 1.5f);
    g.fillRoundedRectangle (c.getCentreX() - 0.16f * s, top + 0.68f * s, 0.32f * s, 0.17f * s, 1.5f);

    // This restores the glyph colour, so the plus and check badges that callers draw next need no
    // setColour of their own.
    g.setColour (colour);
}

Array<Rectangle<float>> stepMarkBounds (Rectangle<float> c, int stepCount)
{
    Array<Rectangle<float>> marks;

    // Zero or negative counts give no marks, and counts above three still give three.
    if (stepCount <= 0)
        return marks;

    const auto n = jmin (stepCount, 3);
    const auto m = 0.09f * c.getWidth();
    // This centres the row of marks. For width 20 and count 5: n is 3 and m is 1.8, so the row
    // spans 2·1.6·1.8 + 1.8 = 7.56 and starts 3.78 left of the centre.
    const auto firstLeft = c.getCentreX() - ((float) (n - 1) * 1.6f * m + m) / 2.0f;

    for (int i = 0; i < n; ++i)
        marks.add ({ firstLeft + (float) i * 1.6f * m, c.getCentreY() - m / 2.0f, m, m });

    return marks;
}

//==============================================================================
void UndoBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    // Undo's arrow points left and redo's points right; each shows its own stepCount.
    paintHistoryButton (g, circle(), stepCount, highlighted, down, glyphColour (highlighted, down), -1.0f);
}

void RedoBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    paintHistoryButton (g, circle(), stepCount, highlighted, down, glyphColour (highlighted, down), 1.0f);
}

void SaveNewBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    const auto c = circle();
    const auto d = c.getWidth();
    const auto glyph = glyphColour (highlighted, down);
    drawTransportBackground (g, c, highlighted, down);
    drawSaveGlyph (g, c, d, glyph);

    // The plus badge is two crossed bars, 0.2 d long, centred 78% across and 20% down, in the
    // glyph colour that drawSaveGlyph left set.
    const auto px = c.getX() + 0.78f * d, py = c.getY() + 0.2f * d;
    const auto length = 0.2f * d, thickness = 0.065f * d;
    g.fillRoundedRectangle (px - length / 2.0f, py - thickness / 2.0f, length, thickness, 0.3f * thickness);
    g.fillRoundedRectangle (px - thickness / 2.0f, py - length / 2.0f, thickness, length, 0.3f * thickness);
}

void OverwriteBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    const auto c = circle();
    const auto d = c.getWidth();
    const auto glyph = glyphColour (highlighted, down);
    drawTransportBackground (g, c, highlighted, down);
    drawSaveGlyph (g, c, d, glyph);

    // The check badge sits near the top right and is stroked in the glyph colour that
    // drawSaveGlyph left set.
    const auto bx = c.getX() + 0.78f * d, by = c.getY() + 0.1f * d, k = 0.18f * d;
    Path check;
    check.startNewSubPath (bx - 0.5f * k, by + 0.3f * k);
    check.lineTo (bx - 0.08f * k, by + 0.78f * k);
    check.lineTo (bx + 0.58f * k, by - 0.12f * k);
    g.strokePath (check, PathStrokeType (0.058f * d, PathStrokeType::curved, PathStrokeType::rounded));
}

Path CogwheelButton::makeCogPath (float cx, float cy, float d)
{
    // Teeth reach radius 0.4 d from a root circle at 0.78 of that. Each of the eight teeth spans
    // ±rootHalf radians at the root and ±tipHalf at the tip.
    const auto tip = 0.4f * d;
    const auto root = 0.78f * tip;
    const auto pointAt = [cx, cy] (float angle, float radius)
    {
        return Point<float> (cx + radius * std::cos (angle), cy + radius * std::sin (angle));
    };

    constexpr float rootHalf = 0.11231194f, tipHalf = 0.20420352f;
    constexpr auto step = MathConstants<float>::twoPi / 8.0f;

    Path cog;

    for (int i = 0; i < 8; ++i)
    {
        // Angle a is measured from the positive x axis, as cos and sin use it. addCentredArc
        // measures from 12 o'clock, so its angles add halfPi.
        const auto a = (float) i * step;

        if (i == 0)
            cog.startNewSubPath (pointAt (a - rootHalf, root));
        else
            cog.lineTo (pointAt (a - rootHalf, root));

        cog.lineTo (pointAt (a - tipHalf, tip));
        cog.lineTo (pointAt (a + tipHalf, tip));
        cog.lineTo (pointAt (a + rootHalf, root));

        // Along the root circle to the next tooth (after the last one, back to the start).
        cog.addCentredArc (cx, cy, root, root, 0.0f,
                           a + rootHalf + MathConstants<float>::halfPi,
                           (float) (i + 1) * step - rootHalf + MathConstants<float>::halfPi);
    }

    cog.closeSubPath();
    // The centre hole, of radius 0.52 tip, is a second subpath. Even-odd filling leaves it empty
    // whichever way either subpath winds.
    cog.addEllipse (cx - 0.52f * tip, cy - 0.52f * tip, 1.04f * tip, 1.04f * tip);
    cog.setUsingNonZeroWinding (false);
    return cog;
}

void CogwheelButton::paintButton (Graphics& g, bool highlighted, bool down)
{
    const auto c = circle();
    drawTransportBackground (g, c, highlighted, down);
    g.setColour (glyphColour (highlighted, down, false));
    g.fillPath (makeCogPath (c.getCentreX(), c.getCentreY(), c.getWidth()));
}

//==============================================================================
double intensity::dragValue (double startValue, float startY, float currentY, bool fine)
{
    // Dragging up raises the value. From 50, a 20-pixel rise gives 60, or 51.6 with fine; the
    // result is clamped to 0..100.
    const auto factor = fine ? 0.08 : 0.5;
    return jlimit (0.0, 100.0, startValue + (double) (startY - currentY) * factor);
}

double intensity::wheelValue (double value, float wheelDeltaY, bool fine)
{
    // Each unit of wheel delta is worth 10 points, or 1 with fine: a delta of 0.5 adds 5, or 0.5.
    return jlimit (0.0, 100.0, value + (double) (wheelDeltaY * 10.0f) * (fine ? 0.1 : 1.0));
}

String intensity::displayText (double value)
{
    // Rounds to the nearest whole percent, so 51.6 shows as 52%.
    return String (roundToInt (value)) + "%";
}

//==============================================================================
void MainComponent::IntensityDragger::setValue (double newValue, bool notify)
{
    // Clamping before the comparison means that pushing past a bound already reached causes no
    // repaint and no onChange.
    newValue = jlimit (0.0, 100.0, newValue);

    if (newValue == value)
        return;

    value = newValue;
    repaint();

    if (notify && onChange)
        onChange();
}

void MainComponent::IntensityDragger::mouseEnter (const MouseEvent&)
{
    hovered = true;
    repaint();
}

void MainComponent::IntensityDragger::mouseExit (const MouseEvent&)
{
    hovered = false;
    repaint();
}

void MainComponent::IntensityDragger::mouseDown (const MouseEvent& e)
{
    // Each drag step computes from this anchor plus the total movement, not from the previous
    // step.
    dragStartValue = value;
    dragStartY = e.position.y;
    lastDragY = dragStartY;
    dragIsFine = e.mods.isShiftDown();
}

void MainComponent::IntensityDragger::mouseDrag (const MouseEvent& e)
{
    const auto fine = e.mods.isShiftDown();

    if (fine != dragIsFine)
    {
        // Shift pressed or released mid-drag: go on from here at the new rate, without a jump.
        dragStartValue = value;
        // Re-anchoring at the last position rather than the current one keeps this event's own
        // movement, which then counts at the new rate.
        dragStartY = lastDragY;
        dragIsFine = fine;
    }

    lastDragY = e.position.y;
    setValue (intensity::dragValue (dragStartValue, dragStartY, e.position.y, fine), true);
}

void MainComponent::IntensityDragger::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    // Wheel steps add to the current value, independent of any drag anchor.
    setValue (intensity::wheelValue (value, wheel.deltaY, e.mods.isShiftDown()), true);
}

void MainComponent::IntensityDragger::paint (Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (hovered)
    {
        g.setColour (Colours::white.withAlpha (0.05f));
        // The hover wash uses a corner radius of 0.38 of the height.
        g.fillRoundedRectangle (bounds.reduced (0.5f), 0.38f * (float) getHeight());
    }

    auto& look = monoLookOf (*this);
    g.setColour (Colours::white.withAlpha (hovered ? 1.0f : 0.92f));
    g.setFont (look.makeFont (27.0f, "Black"));
    g.drawText (intensity::displayText (value), bounds, Justification::centred, false);
}

//==============================================================================
void MainComponent::LogoBanner::placeLogos (Rectangle<float> b, Rectangle<float> product, Rectangle<float> maker,
                                            Rectangle<float>& productTarget, Rectangle<float>& makerTarget)
{
    const auto tw = 0.78f * b.getWidth();
    // A zero-width drawable gets height 0 instead of dividing by zero. All logos are scaled to the
    // width tw, which is 78% of the banner.
    const auto heightFor = [tw] (Rectangle<float> r) { return r.getWidth() > 0.0f ? r.getHeight() * tw / r.getWidth() : 0.0f; };
    const auto hp = heightFor (product);
    const auto hm = heightFor (maker);
    const auto left = b.getX() + b.getWidth() - tw;
    const auto bottom = b.getY() + b.getHeight();

    // Both logos are right-aligned. The product sits 6 above the bottom and the maker 4 above it:
    // for a banner 200 wide, a 100×20 product is 31.2 tall and a 100×50 maker is 78 tall.
    makerTarget = { left, bottom - 6.0f - (hm + 4.0f + hp), tw, hm };
    productTarget = { left, bottom - 6.0f - hp, tw, hp };
}

void MainComponent::LogoBanner::paint (Graphics& g)
{
    // Nothing is painted until both drawables are set and the banner has area.
    if (getWidth() < 1 || getHeight() < 1 || productLogo == nullptr || makerLogo == nullptr)
        return;

    Rectangle<float> productTarget, makerTarget;
    placeLogos (getLocalBounds().toFloat(), productLogo->getDrawableBounds(), makerLogo->getDrawableBounds(),
                productTarget, makerTarget);

    // Each drawable is centred in its target and shrunk to fit if needed, but never enlarged.
    const RectanglePlacement placement (RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize);
    makerLogo->drawWithin (g, makerTarget, placement, 1.0f);
    productLogo->drawWithin (g, productTarget, placement, 1.0f);
}
