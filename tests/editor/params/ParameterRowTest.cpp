/*
 * Tests a parameter row: what the constructor sets up and how it lays out its two children, how a
 * click on the lock switch and a click on the label reach two separate callbacks, and what paint
 * and the shared look-and-feel draw for the selection wash and the switch. The look-and-feel is
 * one shared instance, so the last test puts back the custom colour it changes.
 */
#include "editor/MonoLookAndFeel.h"
#include "editor/params/ParameterRowComponent.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using vellmox::test::click;
using vellmox::test::clickCentre;

TEST (ParameterRow, Construction)
{
    // The label shows the second argument as given, while lowerName is the first argument in lower
    // case.
    ParameterRowComponent row ("Filter Cutoff", "Filter Cutoff  (440 Hz)", 7);
    EXPECT_EQ (row.lowerName, "filter cutoff");
    EXPECT_EQ (row.parameterIndex, 7);
    EXPECT_EQ (row.label.getText(), "Filter Cutoff  (440 Hz)");
    EXPECT_EQ (row.getChildComponent (0), &row.lockSwitch);
    EXPECT_EQ (row.getChildComponent (1), &row.label);
    EXPECT_EQ (row.lockSwitch.getName(), "Lock");
    EXPECT_TRUE (row.lockSwitch.getButtonText().isEmpty());
    EXPECT_FALSE (row.lockSwitch.getToggleState());
    EXPECT_FALSE (row.selected);

    row.setSize (300, 26);
    // At 300 x 26 the 72-wide switch ends at x 290, 10 px from the right edge. Both children sit 1
    // px below the top and are 24 high. The label runs from x 2 to 215, 3 px short of the switch.
    EXPECT_EQ (row.lockSwitch.getBounds(), juce::Rectangle<int> (218, 1, 72, 24));
    EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (2, 1, 213, 24));
}

TEST (ParameterRow, ClicksOnTheSwitchAndOnTheText)
{
    ParameterRowComponent row ("Drive", "Drive", 3);
    vellmox::test::OnDesktop shown (row, 300, 26);

    std::vector<bool> lockChanges;
    std::vector<juce::ModifierKeys> clicks;
    // Each callback receives the row itself, which the address check confirms.
    row.onLockChanged = [&] (ParameterRowComponent& r, bool locked) { EXPECT_EQ (&r, &row); lockChanges.push_back (locked); };
    row.onClicked = [&] (ParameterRowComponent& r, const juce::ModifierKeys& m) { EXPECT_EQ (&r, &row); clicks.push_back (m); };

    clickCentre (row.lockSwitch);
    EXPECT_TRUE (row.lockSwitch.getToggleState());
    ASSERT_EQ (lockChanges.size(), 1u);
    EXPECT_TRUE (lockChanges[0]);
    // A toggle of the switch is reported only as a lock change, never as a row click.
    EXPECT_TRUE (clicks.empty());

    // The point (20, 13) lies inside the label's bounds, so the click must reach onClicked with
    // Ctrl still held and leave the switch alone.
    click (row, { 20, 13 }, juce::ModifierKeys::ctrlModifier);  // on the label's text
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_TRUE (clicks[0].isCtrlDown());
    EXPECT_TRUE (row.lockSwitch.getToggleState());
    EXPECT_EQ (lockChanges.size(), 1u);

    // Set by the program: no report.
    row.lockSwitch.setToggleState (false, juce::dontSendNotification);
    // With dontSendNotification the toggle changes without calling onLockChanged.
    EXPECT_EQ (lockChanges.size(), 1u);

    // Without callbacks a click still toggles.
    row.onLockChanged = nullptr;
    row.onClicked = nullptr;
    // With both callbacks null, clicks on the switch and on the label must neither crash nor stop
    // the switch from toggling.
    clickCentre (row.lockSwitch);
    EXPECT_TRUE (row.lockSwitch.getToggleState());
    click (row, { 20, 13 });
}

namespace
{
juce::Image snapshot (juce::Component& c)
{
    // The true argument takes a snapshot of the component at scale 1 with its children included.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (ParameterRow, SelectionWashAndSwitchColours)
{
    auto& lf = MonoLookAndFeel::getInstance();
    ParameterRowComponent row ("Drive", "", 0);
    row.setSize (200, 26);

    juce::Image plain (juce::Image::ARGB, 200, 26, true);
    {
        juce::Graphics g (plain);
        // paint is called directly, so only the row's own background is drawn and not its
        // children.
        row.paint (g);
    }
    EXPECT_EQ (plain.getPixelAt (100, 13).getAlpha(), 0);

    row.selected = true;
    juce::Image washed (juce::Image::ARGB, 200, 26, true);
    {
        juce::Graphics g (washed);
        row.paint (g);
    }
    const auto wash = washed.getPixelAt (100, 13);
    // The wash is drawn at about 20% alpha and must be bluer than it is red.
    EXPECT_NEAR (wash.getFloatAlpha(), 0.2f, 0.01f);
    EXPECT_GT (wash.getBlue(), wash.getRed());

    // "Locked" is always amber; "Unlocked" follows the theme text colour.
    auto amberPixels = [] (const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                auto p = img.getPixelAt (x, y);
                // A pixel counts as amber when it is strongly red, fairly green and low in blue.
                if (p.getRed() > 150 && p.getGreen() > 90 && p.getBlue() < 90)
                    ++n;
            }
        return n;
    };

    row.lockSwitch.setSize (72, 24);
    EXPECT_EQ (amberPixels (snapshot (row.lockSwitch)), 0);
    row.lockSwitch.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (amberPixels (snapshot (row.lockSwitch)), 5);

    // A light custom colour without the purple palette: dark text on the unlocked pill.
    lf.customColour = juce::Colour (0xFFE0E0E0);
    // applyTheme is needed for the new customColour to reach the switch's colours.
    lf.applyTheme();
    row.lockSwitch.setToggleState (false, juce::dontSendNotification);
    const auto light = snapshot (row.lockSwitch);
    float darkest = 1.0f;
    // The scan runs along the pill's middle row, x 10 to 61 at y 12, and looks for text dark
    // enough to stand out on a light background.
    for (int x = 10; x < 62; ++x)
        darkest = std::min (darkest, light.getPixelAt (x, 12).getBrightness());
    EXPECT_LT (darkest, 0.75f);
    // The shared look-and-feel gets its colour back so that later tests see the usual theme.
    lf.customColour = juce::Colour (0xFF2A1742);
    lf.applyTheme();
}
