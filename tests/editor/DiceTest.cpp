/*
 * Tests the dice buttons: rollKeyframeAt and dicePose as pure functions of time, hover, enablement
 * and size, the face SVG's colours and pip counts, and rolls started by roll() or by clicks, with
 * the message loop run until a roll ends. Drawing is checked by counting opaque pixels in
 * snapshots, and the last test lets a die's own callbacks delete it or rebuild its owner.
 */
#include "editor/DiceButton.h"
#include "editor/MonoLookAndFeel.h"
#include "editor/params/GroupedParamContent.h"
#include "editor/params/ParameterNameTables.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

TEST (Dice, KeyframesAtTimes)
{
    struct Case { float t, scaleX, scaleY, yOffset, rotation; };
    // Keyframes sit at 0, 0.25, 0.5, 0.7 and 1, and times outside 0..1 give the rest pose. Between
    // keys the change follows 3u² − 2u³ of the fraction u, which is 0.5 at halfway: 0.6 lies
    // midway between 0.5 and 0.7, so scaleX is (1.08 + 0.98) / 2 = 1.03; at u = 0.25 it gives
    // 0.1875 − 0.03125 = 0.15625.
    const Case cases[] = {
        { -1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.25f, 0.96f, 1.06f, -0.24f, -15.0f },
        { 0.5f, 1.08f, 0.92f, 0.0f, 0.0f },
        { 0.7f, 0.98f, 1.02f, -0.1f, 8.0f },
        { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 3.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        // halfway between two keyframes the smoothstep gives exactly the mean
        { 0.125f, 0.98f, 1.03f, -0.12f, -7.5f },
        { 0.6f, 1.03f, 0.97f, -0.05f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t);
        const auto k = rollKeyframeAt (c.t);
        EXPECT_NEAR (k.scaleX, c.scaleX, 1e-5f);
        EXPECT_NEAR (k.scaleY, c.scaleY, 1e-5f);
        EXPECT_NEAR (k.yOffset, c.yOffset, 1e-5f);
        EXPECT_NEAR (k.rotation, c.rotation, 1e-4f);
    }

    // Smoothstep: a quarter of the way in, 0.15625 of the change.
    EXPECT_NEAR (rollKeyframeAt (0.0625f).rotation, -15.0f * 0.15625f, 1e-4f);
}

TEST (Dice, PoseOfAFrame)
{
    const juce::Rectangle<float> bounds (0, 0, 100, 50);  // size 47, centre (50, 25)
    auto at = [] (const juce::AffineTransform& t, float x, float y) { t.transformPoint (x, y); return juce::Point<float> (x, y); };

    // 200 ms into an 800 ms roll: scale (0.96, 1.06), raised by 0.24 of the size, turned by -15 degrees.
    const auto rolling = *dicePose (bounds, true, 0.25f, false, true, true);
    // The face is laid out in its own 100-unit square: its centre (50, 50) lands on the bounds'
    // centre raised by 0.24 × 47 ≈ 11.28, so at y ≈ 13.72.
    EXPECT_TRUE (at (rolling, 50, 50).getDistanceFrom ({ 50.0f, 25.0f - 0.24f * 47.0f }) < 1e-3f);
    const auto expected = diceTransform (47.0f, 50.0f, 25.0f - 0.24f * 47.0f, 0.96f, 1.06f, -15.0f);
    EXPECT_TRUE (at (rolling, 90, 6).getDistanceFrom (at (expected, 90, 6)) < 1e-3f);

    // The cube is never turned.
    const auto cube = *dicePose (bounds, true, 0.25f, false, true, false);
    // Only the last argument differs from the rolling pose above, and the expected rotation drops
    // to 0.
    EXPECT_TRUE (at (cube, 90, 6).getDistanceFrom (at (diceTransform (47.0f, 50.0f, 25.0f - 0.24f * 47.0f, 0.96f, 1.06f, 0.0f), 90, 6)) < 1e-3f);

    // Past the roll's length the last keyframe applies.
    EXPECT_TRUE (at (*dicePose (bounds, true, 1.3f, false, true, true), 100, 100).getDistanceFrom ({ 73.5f, 48.5f }) < 1e-3f);

    // Hover grows an enabled die; disabled shrinks it, hovered or not.
    EXPECT_TRUE (at (*dicePose (bounds, false, 0, true, true, true), 100, 50).getDistanceFrom ({ 50.0f + 50 * 0.47f * 1.04f, 25.0f }) < 1e-3f);
    // At rest a face unit scales by 0.47, and (100, 50) lies 50 units right of the face centre:
    // hover gives 50 + 50 × 0.47 × 1.04 = 74.44, disabled 50 + 50 × 0.47 × 0.92 = 71.62 even
    // though hovered; past the roll (100, 100) lands at 25 + 23.5 = 48.5 down.
    EXPECT_TRUE (at (*dicePose (bounds, false, 0, true, false, true), 100, 50).getDistanceFrom ({ 50.0f + 50 * 0.47f * 0.92f, 25.0f }) < 1e-3f);

    // A zero-width area gives no pose at all, so a caller must check before drawing.
    EXPECT_FALSE (dicePose ({ 0, 0, 0, 30 }, false, 0, false, true, true).has_value());
}

TEST (Dice, FaceSvgCarriesColoursAndPips)
{
    const auto svg = DiceButton::makeFaceSvg (3, juce::Colour (0xFF3A2056), juce::Colour (0x80e9defb));
    EXPECT_TRUE (svg.contains ("fill=\"#3A2056\""));
    EXPECT_EQ (svg.indexOf ("PIPCOLOR"), -1);

    int pips = 0;
    // The pip colour's hex appears once per pip, so face 3 gives three matches; the search leaves
    // out the colour's 0x80 alpha.
    for (int at = svg.indexOf ("#E9DEFB"); at >= 0; at = svg.indexOf (at + 1, "#E9DEFB"))
        ++pips;
    EXPECT_EQ (pips, 3);

    DiceButton die;
    for (auto& drawable : die.faceDrawables)
        ASSERT_NE (drawable, nullptr);
    EXPECT_NEAR (die.faceDrawables[5]->getDrawableBounds().getWidth(), 80.0f, 1.0f);  // the body
}

TEST (Dice, APressRollsANewFaceAndFiresFirst)
{
    DiceButton die;
    die.setSize (40, 40);
    int rolls = 0;
    bool rollingDuringFirstCallback = true;
    // Only the first callback records the rolling flag, showing onRoll runs before the roll is
    // under way.
    die.onRoll = [&] { if (rolls++ == 0) rollingDuringFirstCallback = die.rolling; };

    int previous = die.face;
    for (int i = 0; i < 200; ++i)
    {
        die.roll();
        // Every roll must land on a face other than the last, checked 200 times.
        ASSERT_NE (die.face, previous);
        ASSERT_GE (die.face, 1);
        ASSERT_LE (die.face, 6);
        previous = die.face;
    }

    EXPECT_EQ (rolls, 200);
    EXPECT_FALSE (rollingDuringFirstCallback);
    EXPECT_TRUE (die.rolling);

    DiceButton disabled;
    disabled.setEnabled (false);
    disabled.onRoll = [&] { ++rolls; };
    disabled.roll();
    // A disabled die keeps its starting face 5, does not roll and fires no callback.
    EXPECT_EQ (disabled.face, 5);
    EXPECT_FALSE (disabled.rolling);
    EXPECT_EQ (rolls, 200);
}

TEST (Dice, RollsEndWithTheirCallback)
{
    DiceButton die;
    die.rollMs = 100;
    int finished = 0;
    // The flag is already false by the time the finish callback runs.
    die.onRollFinished = [&] { ++finished; EXPECT_FALSE (die.rolling); };
    die.roll();
    EXPECT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! die.rolling; }, 3000));
    EXPECT_EQ (finished, 1);

    TextDiceButton text ("rnd");
    text.rollMs = 100;
    text.setSize (40, 40);
    int textFinished = 0;
    text.onRollFinished = [&] { ++textFinished; };
    vellmox::test::OnDesktop shown (text, 40, 40);
    vellmox::test::clickCentre (text);
    EXPECT_TRUE (text.rolling);
    EXPECT_EQ (textFinished, 0);  // fires only at the end
    EXPECT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! text.rolling; }, 3000));
    EXPECT_EQ (textFinished, 1);

    text.setEnabled (false);
    vellmox::test::clickCentre (text);
    EXPECT_FALSE (text.rolling);
}

namespace
{
// Counts pixels whose alpha is above 128 of 255; a die drawn at opacity 0.4 reaches at most about
// 102 and so counts as none.
int countOpaque (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                ++n;
    return n;
}
} // namespace

TEST (Dice, DrawsFacesCubesAndTextDice)
{
    DiceButton flat;
    flat.setSize (60, 60);
    const auto flatImage = flat.createComponentSnapshot (flat.getLocalBounds(), true, 1.0f);
    // More than a third of the 3600 pixels, that is 1200, must be opaque.
    EXPECT_GT (countOpaque (flatImage), 60 * 60 / 3);
    // The middle pip of face 5 sits in the centre, in the pip colour.
    EXPECT_GT (flatImage.getPixelAt (30, 29).getBrightness(), 0.8f);

    flat.setEnabled (false);
    EXPECT_EQ (countOpaque (flat.createComponentSnapshot (flat.getLocalBounds(), true, 1.0f)), 0);  // opacity 0.4

    DiceButton cube;
    cube.cube3D = true;
    cube.setSize (60, 60);
    const auto cubeImage = cube.createComponentSnapshot (cube.getLocalBounds(), true, 1.0f);
    EXPECT_GT (countOpaque (cubeImage), 60 * 60 / 6);
    for (int f = 1; f <= 6; ++f)
    {
        cube.face = f;
        const auto again = cube.createComponentSnapshot (cube.getLocalBounds(), true, 1.0f);
        // The pixel at (30, 14) must stay as it was for every face set on the cube.
        EXPECT_EQ (again.getPixelAt (30, 14), cubeImage.getPixelAt (30, 14)) << f;  // pips do not follow the face
    }

    TextDiceButton lower ("fav"), upper ("FAV");
    lower.setSize (50, 50);
    upper.setSize (50, 50);
    const auto a = lower.createComponentSnapshot (lower.getLocalBounds(), true, 1.0f);
    const auto b = upper.createComponentSnapshot (upper.getLocalBounds(), true, 1.0f);
    bool same = true;
    for (int y = 0; y < 50 && same; ++y)
        for (int x = 0; x < 50 && same; ++x)
            same = a.getPixelAt (x, y) == b.getPixelAt (x, y);
    // Lower- and upper-case labels must draw exactly the same pixels.
    EXPECT_TRUE (same);

    DiceButton zero;
    zero.setSize (0, 30);
    juce::Image canvas (juce::Image::ARGB, 10, 30, true);
    juce::Graphics g (canvas);
    // A zero-width die painted straight onto a canvas must leave it fully transparent.
    zero.paint (g);
    EXPECT_EQ (countOpaque (canvas), 0);
}

// What a die starts may rebuild the editor and delete the die with it (RND, FAV and ALL load
// plug-ins and presets; a group die's mutation can rebuild the groups).
TEST (Dice, ActionsMayDeleteTheirDie)
{
    auto text = std::make_unique<TextDiceButton> ("rnd");
    text->rollMs = 60;
    text->setSize (40, 40);
    int finished = 0;
    // The finish callback deletes the die it belongs to, through the owning pointer.
    text->onRollFinished = [&] { ++finished; text.reset(); };
    {
        vellmox::test::OnDesktop shown (*text, 40, 40);
        vellmox::test::clickCentre (*text);
        text->removeFromDesktop();
    }
    EXPECT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return finished == 1; }, 3000));
    // A further 200 ms of message loop gives anything still queued for the deleted die its chance
    // to run.
    vellmox::test::runMessageLoopFor (200);
    EXPECT_EQ (text, nullptr);

    // The group die hands over its keywords by value: they outlive the header that held them.
    auto rows = vellmox::test::makeRows ({ "Saw A", "Zed" });
    GroupedParamContent content;
    content.setSize (300, 200);
    content.buildGroups (rows);
    juce::StringArray received;
    content.onRandomizeGroup = [&] (const juce::StringArray& keywords)
    {
        // Rebuilding here destroys the header whose die is calling; received must still match
        // afterwards.
        content.buildGroups (rows); // the headers are made anew
        received = keywords;
    };

    ASSERT_FALSE (content.groups.empty());
    content.groups[0].header->dice.roll();
    // The first group built from these two rows carries the last group definition's keywords.
    EXPECT_EQ (received, paramGroupDefs().back().keywords);
}
