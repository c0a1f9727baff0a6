// The editor's arithmetic: content sizes, the layout, window fitting and the toolbar controls'
// steps and drawing geometry.
#include "editor/MainComponent.h"
#include "editor/ToolbarControls.h"
#include "editor/VellmoxEditor.h"

#include "VellmoxBinaryData.h"

#include <gtest/gtest.h>

namespace
{
using juce::Point;
using juce::Rectangle;

// The cases agree with adding 428 to the hosted width and 88 to its height, with a 700 x 500
// minimum: 320 x 200 gives 748 x 288, which is lifted to 748 x 500. A zero width or height means
// no hosted editor and gives 960 x 540.
TEST (ContentSize, FollowsTheHostedEditorWithAMinimum)
{
    struct Case { int w, h; Point<int> expected; };
    const Case cases[] = {
        { 800, 600, { 1228, 688 } },
        { 200, 100, { 700, 500 } },
        { 0, 0, { 960, 540 } },
        { 320, 0, { 960, 540 } },
        { 320, 200, { 748, 500 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::contentSizeFor (c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST (Layout, WithoutHostedEditorAt960x540)
{
    // The toolbar is 960 less 14 on each side, so it is 932 wide, and it starts at y 8. The column
    // ends 2 px short of the right edge. The hosted area starts at the toolbar's bottom, 62, and
    // stops 12 px before the column and 8 px above the bottom.
    const auto l = MainLayout::compute (960, 540, 0, 0, 8);

    EXPECT_EQ (l.toolbar, Rectangle<int> (14, 8, 932, 54));
    EXPECT_EQ (l.load.getWidth(), 144);
    EXPECT_EQ (l.load.getHeight(), 38);
    EXPECT_EQ (l.columnX, 558);
    EXPECT_EQ (l.columnWidth, 400);
    EXPECT_EQ (l.lockList, Rectangle<int> (558, 106, 400, 372));
    EXPECT_EQ (l.logoBanner, Rectangle<int> (778, 478, 180, 54));
    EXPECT_EQ (l.hostedArea, Rectangle<int> (14, 62, 532, 470));
    // The cog at the toolbar's right end, the overwrite button directly below it.
    EXPECT_EQ (l.preferences.getCentre(), Point<int> (929, 35));
    EXPECT_EQ (l.overwrite.getCentreX(), l.preferences.getCentreX());
    EXPECT_EQ (l.saveNew.getCentreX(), l.overwrite.getCentreX() - 28);
    // The toolbar row from the left: RND, gap, Load FX, die, undo, redo, intensity, status.
    EXPECT_EQ (l.randomEffect, Rectangle<int> (14, 11, 48, 48));
    EXPECT_EQ (l.load, Rectangle<int> (70, 16, 144, 38));
    EXPECT_EQ (l.die, Rectangle<int> (219, 11, 48, 48));
    EXPECT_EQ (l.undo, Rectangle<int> (272, 20, 40, 30));
    EXPECT_EQ (l.redo, Rectangle<int> (316, 20, 40, 30));
    EXPECT_EQ (l.intensity, Rectangle<int> (358, 12, 80, 46));
    EXPECT_EQ (l.status, Rectangle<int> (440, 10, 470, 50));
    // FAV and ALL at the right end of the presets button, in front of it.
    EXPECT_EQ (l.all.getRight(), l.presets.getRight());
    EXPECT_EQ (l.fav.getRight(), l.all.getX() - 3);
    EXPECT_EQ (l.all.getWidth(), l.presets.getHeight() - 4);
}

TEST (Layout, WithA800x600HostedEditor)
{
    // The column narrows to 395 so that its left edge at 831 still leaves 12 px after the area's
    // right edge at 819. The area's height is 688 less 62 and 8. The editor keeps its own 800 x
    // 600 at the area's top-left even though hostedScale reports 805 / 800.
    const auto l = MainLayout::compute (1228, 688, 800, 600, 8);

    EXPECT_EQ (l.toolbar.getWidth(), 1200);
    EXPECT_EQ (l.columnWidth, 395);
    EXPECT_EQ (l.hostedArea, Rectangle<int> (14, 62, 805, 618));
    EXPECT_NEAR (l.hostedScale, 805.0f / 800.0f, 1.0e-6f);
    EXPECT_EQ (l.hostedBounds, Rectangle<int> (14, 62, 800, 600));
    EXPECT_EQ (l.columnX + l.columnWidth, 1228 - 2);
}

TEST (Layout, EveryHostedSizeFitsItsAreaUnscaled)
{
    // The hosted editor is shown at its own size: the content size must leave room for it.
    for (auto size : { Point<int> (320, 200), Point<int> (800, 600), Point<int> (1500, 300), Point<int> (90, 1000) })
    {
        // Both aspect extremes, wide 1500 x 300 and tall 90 x 1000, must fit inside the content
        // size made for them.
        const auto content = MainComponent::contentSizeFor (size.x, size.y);
        const auto l = MainLayout::compute (content.x, content.y, size.x, size.y, 8);
        EXPECT_TRUE (l.hostedArea.contains (l.hostedBounds)) << size.toString();
        EXPECT_FALSE (l.hostedBounds.intersects (l.toolbar)) << size.toString();
        EXPECT_LE (l.hostedBounds.getRight(), l.columnX) << size.toString();
    }
}

TEST (Layout, TinySizesGiveNoNegativeBounds)
{
    for (auto size : { Point<int> (0, 0), Point<int> (1, 1), Point<int> (30, 20) })
    {
        // Content smaller than the margins and the fixed control widths must still give every
        // listed rectangle a width and height of zero or more.
        const auto l = MainLayout::compute (size.x, size.y, 0, 0, 0);

        for (auto r : { l.toolbar, l.undo, l.redo, l.intensity, l.status, l.presets, l.lockList, l.logoBanner, l.hostedArea })
        {
            EXPECT_GE (r.getWidth(), 0) << size.toString();
            EXPECT_GE (r.getHeight(), 0) << size.toString();
        }
    }
}

TEST (EditorWindow, FitsIntoTheUserArea)
{
    const Rectangle<int> area (0, 0, 1280, 680);
    struct Case { int w, h; Point<int> expected; };
    // Oversized sizes shrink with their aspect kept and round to the nearest pixel: 1500 x 900
    // scales by 680 / 900 to 1133.3 wide, so 1133. 3000 x 500 is bound by width instead, 500 x
    // 1280 / 3000 = 213.3, so 213. Sizes that already fit are returned unchanged.
    const Case cases[] = {
        { 960, 540, { 960, 540 } },
        { 1500, 900, { 1133, 680 } },
        { 1920, 1080, { 1209, 680 } },   // the largest size of a 960 x 540 content
        { 1, 1, { 1, 1 } },
        { 3000, 500, { 1280, 213 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VellmoxEditor::fitToDisplay (c.w, c.h, area), c.expected) << c.w << " x " << c.h;
}

TEST (IntensitySteps, DragWheelAndText)
{
    using namespace intensity;
    // The results match half a unit per pixel of the first float minus the second, 3 + 20 x 0.5 =
    // 13, or 0.08 per pixel with the flag set, 3 + 1.6 = 4.6. Both are clamped to the range 0 to
    // 100.
    EXPECT_DOUBLE_EQ (dragValue (3.0, 100.0f, 80.0f, false), 13.0);
    EXPECT_NEAR (dragValue (3.0, 100.0f, 80.0f, true), 4.6, 1.0e-9);
    EXPECT_DOUBLE_EQ (dragValue (3.0, 100.0f, 1000.0f, false), 0.0);
    EXPECT_DOUBLE_EQ (dragValue (90.0, 100.0f, -1000.0f, false), 100.0);

    // A wheel delta adds ten times itself, 3 + 0.25 x 10 = 5.5, or just itself with the flag set,
    // and the result is clamped at 100.
    EXPECT_DOUBLE_EQ (wheelValue (3.0, 0.25f, false), 5.5);
    EXPECT_NEAR (wheelValue (3.0, 0.25f, true), 3.25, 1.0e-9);
    EXPECT_NEAR (wheelValue (3.0, 50.0f / 256.0f, false), 3.0 + 500.0 / 256.0, 1.0e-6);
    EXPECT_DOUBLE_EQ (wheelValue (99.0, 1.0f, false), 100.0);

    // Halves round to the even neighbour, so 2.5 shows as 2% and 3.5 as 4%.
    EXPECT_EQ (displayText (3.0), "3%");
    EXPECT_EQ (displayText (2.5), "2%");
    EXPECT_EQ (displayText (3.5), "4%");
    EXPECT_EQ (displayText (100.0), "100%");
}

TEST (TransportButtons, CircleGlyphColourAndStepMarks)
{
    // The circle is 20 px across, the height of 24 less 4, and it is centred: x = (30 - 20) / 2 =
    // 5 and y = (24 - 20) / 2 = 2.
    EXPECT_EQ (TransportBtn::circleFor (30.0f, 24.0f), Rectangle<float> (5.0f, 2.0f, 20.0f, 20.0f));

    EXPECT_NEAR (TransportBtn::glyphColour (false, true, false, true).getFloatAlpha(), 0.25f, 0.003f);
    EXPECT_NEAR (TransportBtn::glyphColour (false, false, false, false).getFloatAlpha(), 0.75f, 0.003f);
    EXPECT_NEAR (TransportBtn::glyphColour (true, true, true, true).getFloatAlpha(), 0.82f, 0.003f);
    EXPECT_NEAR (TransportBtn::glyphColour (true, true, false, true).getFloatAlpha(), 0.95f, 0.003f);

    const Rectangle<float> c (0.0f, 0.0f, 100.0f, 100.0f);
    // Five steps give three marks, with the middle one at the centre and neighbours 14.4 px (1.6 x
    // 9) apart.
    EXPECT_TRUE (stepMarkBounds (c, 0).isEmpty());
    ASSERT_EQ (stepMarkBounds (c, 1).size(), 1);
    EXPECT_EQ (stepMarkBounds (c, 1)[0].getCentre(), c.getCentre());
    const auto five = stepMarkBounds (c, 5);
    ASSERT_EQ (five.size(), 3);
    EXPECT_NEAR (five[1].getCentreX(), 50.0f, 1.0e-4f);
    EXPECT_NEAR (five[2].getX() - five[1].getX(), 1.6f * 9.0f, 1.0e-4f);
}

TEST (CogwheelButton, HasEightTeethAndAHole)
{
    // 0.3927 rad is half the 45 degree spacing of eight teeth, so that point falls between two
    // tips at tip radius. The width comes from tooth corners at radius 40, which lie 0.2042 rad
    // either side of a tip.
    const auto cog = CogwheelButton::makeCogPath (50.0f, 50.0f, 100.0f);
    EXPECT_FALSE (cog.contains (50.0f, 50.0f));        // the hole
    EXPECT_TRUE (cog.contains (76.0f, 50.0f));          // the ring between hole and root
    EXPECT_TRUE (cog.contains (50.0f + 39.0f, 50.0f));  // a tooth tip on the x axis
    EXPECT_FALSE (cog.contains (50.0f + 39.0f * std::cos (0.3927f), 50.0f + 39.0f * std::sin (0.3927f)));  // between two teeth
    EXPECT_NEAR (cog.getBounds().getWidth(), 80.0f * std::cos (0.20420352f), 0.1f);  // tooth corners at the tip radius
}

TEST (LogoBanner, RightAlignedAboveTheBottomEdge)
{
    Rectangle<float> product, maker;
    // The 200 x 40 product logo scales by 0.702 to 140.4 x 28.08. It sits flush right and 6 px
    // above the bottom, and the maker logo ends 4 px above it. A zero-width logo gets zero height.
    MainComponent::LogoBanner::placeLogos ({ 0.0f, 0.0f, 180.0f, 54.0f }, { 0.0f, 0.0f, 200.0f, 40.0f },
                                          { 0.0f, 0.0f, 300.0f, 30.0f }, product, maker);
    EXPECT_FLOAT_EQ (product.getWidth(), 140.4f);
    EXPECT_FLOAT_EQ (product.getRight(), 180.0f);
    EXPECT_FLOAT_EQ (product.getBottom(), 48.0f);
    EXPECT_FLOAT_EQ (product.getHeight(), 28.08f);
    EXPECT_FLOAT_EQ (maker.getBottom(), product.getY() - 4.0f);

    MainComponent::LogoBanner::placeLogos ({ 0.0f, 0.0f, 180.0f, 54.0f }, { 0.0f, 0.0f, 0.0f, 40.0f },
                                          { 0.0f, 0.0f, 300.0f, 30.0f }, product, maker);
    EXPECT_FLOAT_EQ (product.getHeight(), 0.0f);
}
} // namespace

namespace
{
TEST (LogoBanner, TheEmbeddedLogosFitTheBannerAtTheColumnWidth)
{
    // With the shipped SVG data, the maker logo stacked above the product must not rise past the
    // top of a 180 x 54 banner.
    MainComponent::LogoBanner banner;
    banner.setBounds (0, 0, 180, 54);

    Rectangle<float> product, maker;
    const auto logo = [] (const char* data, int size) { return juce::Drawable::createFromImageData (data, (size_t) size); };
    auto productLogo = logo (VellmoxBinary::VELLMOX_LOGO_svg, VellmoxBinary::VELLMOX_LOGO_svgSize);
    auto makerLogo = logo (VellmoxBinary::TARNWHISTLE_LOGO_svg, VellmoxBinary::TARNWHISTLE_LOGO_svgSize);
    ASSERT_NE (productLogo, nullptr);
    ASSERT_NE (makerLogo, nullptr);
    MainComponent::LogoBanner::placeLogos (banner.getLocalBounds().toFloat(), productLogo->getDrawableBounds(),
                                          makerLogo->getDrawableBounds(), product, maker);
    EXPECT_GE (maker.getY(), 0.0f) << productLogo->getDrawableBounds().toString() << " / " << makerLogo->getDrawableBounds().toString();
}
} // namespace
