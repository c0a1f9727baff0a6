/*
 * Tests the look-and-feel's theme palettes, its mapping of font families and styles onto three
 * embedded typefaces, the fonts its overrides return, and how it draws buttons, labels and window
 * title bars. Most tests share the singleton from getInstance. Any test that changes its theme
 * therefore holds a ThemeReset, which puts back the custom theme with colour 0xFF2A1742 when the
 * test ends. Each test that installs it on a component sets that component's look-and-feel back to
 * null before returning.
 */
#include "editor/MonoLookAndFeel.h"

#include <gtest/gtest.h>

using juce::Colour;
using Mode = MonoLookAndFeel::ThemeMode;
using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;

namespace
{
struct ThemeReset
{
    // Restores and reapplies the shared instance's custom theme and colour, so a theme set inside
    // one test does not carry over into the tests after it.
    ~ThemeReset()
    {
        auto& lf = MonoLookAndFeel::getInstance();
        lf.themeMode = Mode::custom;
        lf.customColour = Colour (0xFF2A1742);
        lf.applyTheme();
    }
};

// Reads a scheme colour as a packed ARGB number, so the expectations can be exact hexadecimal
// constants.
juce::uint32 ui (const juce::LookAndFeel_V4::ColourScheme& s, UI c)  { return s.getUIColour (c).getARGB(); }
} // namespace

TEST (MonoLookAndFeel, DefaultsToThePurpleCustomTheme)
{
    // A fresh instance is used here, so the defaults are checked free of any theme a previous test
    // applied to the shared one.
    MonoLookAndFeel lf;
    EXPECT_EQ (lf.typefaceName, "Inter");
    EXPECT_EQ (lf.themeMode, Mode::custom);
    EXPECT_TRUE (lf.usesPurplePalette());
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::windowBackground), 0xFF2A1742u);
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::widgetBackground), 0xFF3A2056u);
    EXPECT_EQ (lf.getWidgetColour().getARGB(), 0xFF3A2056u);
    EXPECT_EQ (lf.getOutlineColour().getARGB(), 0xFF5A3A7Eu);
    EXPECT_EQ (lf.getThemeTextColour().getARGB(), 0xFFE9DEFBu);
}

TEST (MonoLookAndFeel, PaletteOfACustomColour)
{
    struct Case { juce::uint32 colour; bool purple; juce::uint32 widget, outline, text, highlightedText; };
    const auto dark = Colour (0xFF103032);
    const auto red = Colour (0xFF502040);
    const auto white = Colour (0xFFFFFFFF);
    // For non-purple colours, the widgets and outlines are the background brightened by 0.1 and
    // 0.35, or darkened by the same amounts for a bright colour. The purple case gets the same
    // fixed colours as the default theme.
    const Case cases[] = {
        // dark, blue 50: not purple, derived with brighter shades
        { 0xFF103032, false, dark.brighter (0.1f).getARGB(), dark.brighter (0.35f).getARGB(), 0xFFF0F0F0, 0xFFFFFFFF },
        // the same colour with blue 51: purple
        { 0xFF103033, true, 0xFF3A2056, 0xFF5A3A7E, 0xFFE9DEFB, 0xFFFFFFFF },
        // red 80 or more: derived even when dark
        { 0xFF502040, false, red.brighter (0.1f).getARGB(), red.brighter (0.35f).getARGB(), 0xFFF0F0F0, 0xFFFFFFFF },
        // white is bright: darker widgets, near-black text, black highlighted text
        { 0xFFFFFFFF, false, white.darker (0.1f).getARGB(), white.darker (0.35f).getARGB(), 0xFF0A0A0A, 0xFF000000 },
    };

    for (const auto& c : cases)
    {
        // Labels each failure with the case's colour in hexadecimal.
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.colour).toStdString());
        MonoLookAndFeel lf;
        lf.customColour = Colour (c.colour);
        lf.applyTheme();
        const auto& s = lf.getCurrentColourScheme();

        EXPECT_EQ (lf.usesPurplePalette(), c.purple);
        EXPECT_EQ (ui (s, UI::windowBackground), c.colour);
        EXPECT_EQ (ui (s, UI::widgetBackground), c.widget);
        EXPECT_EQ (ui (s, UI::outline), c.outline);
        EXPECT_EQ (ui (s, UI::defaultText), c.text);
        EXPECT_EQ (ui (s, UI::menuText), c.text);
        EXPECT_EQ (ui (s, UI::highlightedText), c.highlightedText);
        EXPECT_EQ (lf.getWidgetColour().getARGB(), c.widget);
        EXPECT_EQ (lf.getOutlineColour().getARGB(), c.outline);
        EXPECT_EQ (lf.getThemeTextColour().getARGB(), c.text);
        EXPECT_EQ (lf.getThemeBackgroundColour().getARGB(), c.colour);

        // The menu background and the fills are checked only for derived palettes; there the fills
        // are the background's contrasting colour at 0.5 and at 0.4.
        if (! c.purple)
        {
            EXPECT_EQ (ui (s, UI::menuBackground), c.widget);
            EXPECT_EQ (ui (s, UI::defaultFill), Colour (c.colour).contrasting (0.5f).getARGB());
            EXPECT_EQ (ui (s, UI::highlightedFill), Colour (c.colour).contrasting (0.4f).getARGB());
        }
    }
}

TEST (MonoLookAndFeel, FixedThemes)
{
    MonoLookAndFeel lf;
    lf.customColour = Colour (0xFFFFFFFF);  // ignored outside the custom theme

    lf.themeMode = Mode::light;
    lf.applyTheme();
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::widgetBackground), 0xFFE1E3D3u);
    // In the light theme, the look-and-feel's own widget colour is not the scheme's widget
    // background: 0xFFDDDDD0 against 0xFFE1E3D3.
    EXPECT_EQ (lf.getWidgetColour().getARGB(), 0xFFDDDDD0u);
    EXPECT_EQ (lf.getOutlineColour().getARGB(), 0xFFB0B0A0u);
    EXPECT_EQ (lf.getThemeBackgroundColour().getARGB(), 0xFFE7E7D7u);
    EXPECT_EQ (lf.getThemeTextColour().getARGB(), 0xFF141414u);

    lf.themeMode = Mode::dark;
    lf.applyTheme();
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::windowBackground), 0xFF181828u);
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::outline), 0xFF363654u);
    EXPECT_EQ (lf.getOutlineColour().getARGB(), 0xFF383858u);
    EXPECT_EQ (lf.getThemeTextColour().getARGB(), 0xFFE0E0F8u);

    // An unknown mode keeps the installed scheme.
    lf.themeMode = static_cast<Mode> (7);
    lf.applyTheme();
    EXPECT_EQ (ui (lf.getCurrentColourScheme(), UI::windowBackground), 0xFF181828u);
    EXPECT_EQ (lf.getWidgetColour().getARGB(), 0xFF1E1C2Cu);
}

TEST (MonoLookAndFeel, EmbeddedTypefacesLoad)
{
    auto& lf = MonoLookAndFeel::getInstance();
    ASSERT_NE (lf.regularTypeface, nullptr);
    ASSERT_NE (lf.mediumTypeface, nullptr);
    ASSERT_NE (lf.ultraTypeface, nullptr);
    EXPECT_EQ (lf.regularTypeface->getName(), "IBM Plex Mono");
    EXPECT_EQ (lf.mediumTypeface->getName(), "IBM Plex Mono");
    EXPECT_EQ (lf.ultraTypeface->getName(), "League Spartan");
    // A nonzero width shows that the regular face carries usable glyph metrics, not just a name.
    EXPECT_GT (juce::Font (lf.regularTypeface).getStringWidthFloat ("MMMM"), 0.0f);
}

TEST (MonoLookAndFeel, MapsFamiliesAndStylesOntoTheEmbeddedFaces)
{
    auto& lf = MonoLookAndFeel::getInstance();
    struct Case { juce::String family, style; juce::Typeface* expected; };
    // Only an exact "Black" picks the ultra face; "black" in lower case falls to regular, while
    // "SEMIBOLD" in capitals still reaches the medium face. An empty family and the framework's
    // default sans-serif name map the same way as "Inter".
    const Case cases[] = {
        { "Inter", "Black", lf.ultraTypeface.get() },
        { "Inter", "black", lf.regularTypeface.get() },
        { "Inter", "Bold Italic", lf.mediumTypeface.get() },
        { "Inter", "SEMIBOLD", lf.mediumTypeface.get() },
        { "Inter", "Regular", lf.regularTypeface.get() },
        { "", "Bold", lf.mediumTypeface.get() },
        { juce::Font::getDefaultSansSerifFontName(), "Black", lf.ultraTypeface.get() },
        { juce::Font::getDefaultSansSerifFontName(), "Regular", lf.regularTypeface.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.family + "/" + c.style).toStdString());
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font (c.family, c.style, 12.0f)).get(), c.expected);
    }

    // Any other family goes to the framework's own lookup.
    auto other = lf.getTypefaceForFont (juce::Font ("DejaVu Sans", "Bold", 12.0f));
    ASSERT_NE (other, nullptr);
    // For a mapped family the bold style would pick the medium face; here it must not.
    EXPECT_NE (other.get(), lf.mediumTypeface.get());
}

TEST (MonoLookAndFeel, AMissingEmbeddedFaceFallsBackToTheFramework)
{
    MonoLookAndFeel lf;
    // With the medium and ultra faces cleared, bold and black requests must still get some face,
    // while regular requests keep the embedded one.
    lf.mediumTypeface = nullptr;
    lf.ultraTypeface = nullptr;

    EXPECT_NE (lf.getTypefaceForFont (juce::Font ("Inter", "Bold", 12.0f)), nullptr);
    EXPECT_NE (lf.getTypefaceForFont (juce::Font ("Inter", "Black", 12.0f)), nullptr);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("Inter", "Regular", 12.0f)).get(), lf.regularTypeface.get());
}

TEST (MonoLookAndFeel, InstallingAsDefaultReplacesCachedFaces)
{
    auto& lf = MonoLookAndFeel::getInstance();

    // Resolved while the framework's look-and-feel is the default: some system face.
    juce::Font before ("Inter", 13.0f, juce::Font::plain);
    ASSERT_NE (before.getTypefacePtr(), nullptr);

    // After installing, a new plain Inter font and a bold font with no family both get embedded
    // faces; the bold one reaches the medium face through the default family.
    MonoLookAndFeel::installAsDefault();
    EXPECT_EQ (juce::Font ("Inter", 13.0f, juce::Font::plain).getTypefacePtr().get(), lf.regularTypeface.get());
    EXPECT_EQ (juce::Font (13.0f, juce::Font::bold).getTypefacePtr().get(), lf.mediumTypeface.get());

    MonoLookAndFeel::removeAsDefault();
    EXPECT_NE (juce::Font ("Inter", 13.0f, juce::Font::plain).getTypefacePtr().get(), lf.regularTypeface.get());
}

TEST (MonoLookAndFeel, FontsOfTheOverrides)
{
    auto& lf = MonoLookAndFeel::getInstance();
    juce::TextButton button;
    // The heights match 0.55 of the button height clamped to 11 to 14. For example, 22 x 0.55 =
    // 12.1, 30 gives 16.5 capped at 14, and 16 gives 8.8 raised to 11.
    const std::pair<int, float> heights[] = { { 30, 14.0f }, { 16, 11.0f }, { 22, 12.1f } };

    for (auto [buttonHeight, fontHeight] : heights)
    {
        const auto font = lf.getTextButtonFont (button, buttonHeight);
        EXPECT_NEAR (font.getHeight(), fontHeight, 0.001f) << buttonHeight;
        EXPECT_EQ (font.getTypefaceName(), "Inter");
    }

    juce::Label label;
    juce::ComboBox box;
    juce::Slider slider;
    EXPECT_EQ (lf.getAlertWindowTitleFont().getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (lf.getAlertWindowTitleFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowMessageFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 11.0f);
    EXPECT_EQ (lf.getLabelFont (label).getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (lf.getSliderPopupFont (slider).getHeight(), 11.0f);

    // The caller owns the returned label, so the unique_ptr deletes it. Its font is the 90 px
    // Black face, flagged with the bigFont property that the drawing tests below rely on.
    std::unique_ptr<juce::Label> box90 (lf.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (box90->getFont().getHeight(), 90.0f);
    EXPECT_EQ (box90->getFont().getTypefaceStyle(), "Black");
    EXPECT_TRUE ((bool) box90->getProperties()["bigFont"]);
    EXPECT_EQ (box90->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
}

namespace
{
juce::Image render (juce::Component& c)
{
    // Snapshots the whole component, children included, at scale 1, so images of the same
    // component size compare pixel for pixel.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images with different bounds never match; otherwise every pixel is compared, and the first
    // difference ends the scan.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Renders the same component with two texts.
template <typename C, typename SetText>
std::pair<juce::Image, juce::Image> renderBoth (C& c, SetText setText, const juce::String& a, const juce::String& b)
{
    // The first image must be taken before the second text is set, because both renders draw the
    // same component.
    setText (a);
    auto first = render (c);
    setText (b);
    return { first, render (c) };
}
} // namespace

TEST (MonoLookAndFeel, ButtonAndLabelTextsDrawInUpperCase)
{
    ThemeReset reset;
    auto& lf = MonoLookAndFeel::getInstance();

    juce::TextButton button;
    button.setLookAndFeel (&lf);
    button.setSize (120, 26);
    auto [buttonLower, buttonUpper] = renderBoth (button, [&] (auto t) { button.setButtonText (t); }, "Lock All", "LOCK ALL");
    // Identical pixels for mixed-case and upper-case text show that buttons draw their text
    // upper-cased.
    EXPECT_TRUE (samePixels (buttonLower, buttonUpper));

    juce::Label label;
    label.setLookAndFeel (&lf);
    label.setSize (120, 20);
    auto [labelLower, labelUpper] = renderBoth (label, [&] (auto t) { label.setText (t, juce::dontSendNotification); }, "Cutoff", "CUTOFF");
    EXPECT_TRUE (samePixels (labelLower, labelUpper));

    // A big label keeps its text as it is.
    label.getProperties().set ("bigFont", true);
    // With the bigFont property and the Black face set, mixed-case and upper-case text must draw
    // differently.
    label.setFont (lf.makeFont (18.0f, "Black"));
    auto [bigLower, bigUpper] = renderBoth (label, [&] (auto t) { label.setText (t, juce::dontSendNotification); }, "Cutoff", "CUTOFF");
    EXPECT_FALSE (samePixels (bigLower, bigUpper));

    // Detaches the shared look-and-feel before the components go out of scope.
    button.setLookAndFeel (nullptr);
    label.setLookAndFeel (nullptr);
}

TEST (MonoLookAndFeel, ABigLabelShrinksItsNumberToFit)
{
    auto& lf = MonoLookAndFeel::getInstance();
    juce::Label label;
    label.setLookAndFeel (&lf);
    label.setBorderSize ({});
    label.getProperties().set ("bigFont", true);
    // The 90 px Black font is far too large for the area set below, so the label has to shrink it.
    label.setFont (lf.makeFont (90.0f, "Black"));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setJustificationType (juce::Justification::centred);
    label.setText ("88888", juce::dontSendNotification);

    // The area's height gives the text twice the area's width: it is drawn at half that height.
    const float width1 = lf.makeFont (40.0f, "Black").getStringWidthFloat ("88888");
    // Half the width of "88888" at height 40 is its width at height 20. A 40 px tall area of that
    // width therefore fits the text only at height 20.
    label.setSize (juce::roundToInt (width1 / 2.0f), 40);
    auto image = render (label);

    // top starts past the last row and bottom before the first, so the assert below fails if no
    // pixel brighter than 0.5 is found.
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f) { top = std::min (top, y); bottom = std::max (bottom, y); }

    ASSERT_GE (bottom, top);
    // Digits fill most of a font's ascent: at height 20 they stand well under 20 pixels.
    EXPECT_LE (bottom - top + 1, 20);
    // A lower bound of 8 rows rules out text shrunk far below the fitting height.
    EXPECT_GE (bottom - top + 1, 8);
    label.setLookAndFeel (nullptr);
}

TEST (MonoLookAndFeel, InactiveWindowTitleIsFainter)
{
    ThemeReset reset;
    auto& lf = MonoLookAndFeel::getInstance();
    // Sets the dark theme on the shared instance; the ThemeReset above puts the default back
    // afterwards.
    lf.themeMode = Mode::dark;
    lf.applyTheme();

    juce::DocumentWindow window ("Plugin Browser", juce::Colours::black, 0, false);
    window.setLookAndFeel (&lf);
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    // The window is never added to the desktop, so it is not the active window when its title bar
    // is drawn. The false argument centres the title instead of placing it on the left.
    lf.drawDocumentWindowTitleBar (window, g, 200, 24, 0, 200, nullptr, false);

    float brightest = 0.0f;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFF181828u);
    // Text 0xFFE0E0F8 at alpha 0.5 over the dark background cannot reach its full brightness.
    EXPECT_GT (brightest, 0.3f);
    EXPECT_LT (brightest, 0.65f);
    window.setLookAndFeel (nullptr);
}

TEST (MonoLookAndFeel, ALabelBeingEditedWithoutAnOutlineColourDrawsNoOutline)
{
    auto& lf = MonoLookAndFeel::getInstance();
    juce::Label label;
    label.setLookAndFeel (&lf);
    label.setSize (80, 20);
    // A white background makes any drawn outline show up as a non-white pixel at the label's
    // edges.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    label.setEditable (true);
    // Opening the editor puts the label into the editing state under test, with no outline colour
    // set on it.
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    juce::Image image (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (image);
        lf.drawLabel (g, label);
    }

    // The samples sit on the top-left corner, the right edge and the bottom edge, where an outline
    // would be drawn.
    for (auto [x, y] : { std::pair { 0, 0 }, { 79, 10 }, { 40, 19 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xFFFFFFFFu) << x << ", " << y;

    // Closes the editor and discards its text before the look-and-feel is detached.
    label.hideEditor (true);
    label.setLookAndFeel (nullptr);
}
