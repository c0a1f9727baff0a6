/*
 * Defines the process-wide look-and-feel: three embedded typefaces, a colour scheme derived from a
 * theme mode and a custom colour, and custom drawing for buttons, labels, pill switches, window
 * title bars and property headers. getInstance creates one instance lazily behind a mutex, and the
 * framework deletes it at shutdown; installAsDefault and removeAsDefault switch the framework
 * default and flush the typeface cache, so text is looked up again through getTypefaceForFont.
 * applyTheme turns themeMode and customColour into a ColourScheme. The widget, outline, background
 * and text getters make the same kind of choice for drawing done outside the scheme. Fonts of the
 * theme's family, of the default sans or of no family are served by style from the embedded faces.
 */
#include "editor/MonoLookAndFeel.h"

#include "VellmoxBinaryData.h"

#include <mutex>

using namespace juce;

namespace
{
// Returns a null pointer for missing data; that face then stays empty, and getTypefaceForFont
// falls back to the framework's lookup.
Typeface::Ptr loadEmbeddedTypeface (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Perceived brightness strictly above half counts as bright, so exactly 0.5 counts as dark.
bool isBright (Colour c)            { return c.getPerceivedBrightness() > 0.5f; }
} // namespace

// Each instance loads the three faces once; a face that fails to load stays null.
MonoLookAndFeel::MonoLookAndFeel()
{
    regularTypeface = loadEmbeddedTypeface (VellmoxBinary::IBMPlexMonoRegular_ttf, VellmoxBinary::IBMPlexMonoRegular_ttfSize);
    mediumTypeface = loadEmbeddedTypeface (VellmoxBinary::IBMPlexMonoMedium_ttf, VellmoxBinary::IBMPlexMonoMedium_ttfSize);
    ultraTypeface = loadEmbeddedTypeface (VellmoxBinary::LeagueSpartanBlack_otf, VellmoxBinary::LeagueSpartanBlack_otfSize);
    applyTheme();
}

MonoLookAndFeel::~MonoLookAndFeel() = default;

namespace
{
// Owns the process-wide instance. It goes when the framework shuts down, so that its typefaces
// are released while the framework's own objects still exist.
struct InstanceHolder : public DeletedAtShutdown
{
    ~InstanceHolder() override;
    MonoLookAndFeel lookAndFeel;
};

std::mutex instanceLock;
InstanceHolder* instanceHolder = nullptr;

// Clears the pointer under the lock, so a getInstance after shutdown builds a new holder instead
// of returning the deleted one.
InstanceHolder::~InstanceHolder()
{
    const std::lock_guard<std::mutex> lock (instanceLock);
    instanceHolder = nullptr;
}
} // namespace

// The first call creates the holder; every later call returns the same object until shutdown
// deletes it.
MonoLookAndFeel& MonoLookAndFeel::getInstance()
{
    const std::lock_guard<std::mutex> lock (instanceLock);

    if (instanceHolder == nullptr)
        instanceHolder = new InstanceHolder();

    return instanceHolder->lookAndFeel;
}

void MonoLookAndFeel::installAsDefault()
{
    // Clears the cache after switching, so fonts already resolved under the previous default are
    // looked up again.
    LookAndFeel::setDefaultLookAndFeel (&getInstance());
    Typeface::clearTypefaceCache();
}

void MonoLookAndFeel::removeAsDefault()
{
    // Resets the default only while it is still this instance; a default set by other code is left
    // alone.
    if (&LookAndFeel::getDefaultLookAndFeel() == &getInstance())
        LookAndFeel::setDefaultLookAndFeel (nullptr);

    Typeface::clearTypefaceCache();
}

//==============================================================================
std::optional<LookAndFeel_V4::ColourScheme> MonoLookAndFeel::makeColourScheme (ThemeMode mode, Colour c)
{
    // Dark and light use fixed schemes; custom derives one from c.
    switch (mode)
    {
        case ThemeMode::dark:
            return ColourScheme (0xFF181828, 0xFF1E1C2C, 0xFF1A1A28, 0xFF363654, 0xFFE0E0F8,
                                 0xFF3A5AB8, 0xFFFFFFFF, 0xFF2A4A98, 0xFFE0E0F8);
        case ThemeMode::light:
            return ColourScheme (0xFFE7E7D7, 0xFFE1E3D3, 0xFFE5E5D7, 0xFFC9C9AB, 0xFF1F1F07,
                                 0xFFC5A547, 0xFF000000, 0xFFD5B567, 0xFF1F1F07);
        case ThemeMode::custom:
        {
            const bool bright = isBright (c);

            // A dark c with red below 80 and blue of at least 51 gets a fixed palette and keeps c
            // only as the window background. Red 40, green 20, blue 80 takes this path; red 100
            // with the same green and blue takes the derived one. usesPurplePalette tests the same
            // red and blue limits for the getters.
            if (! bright && c.getRed() < 80 && c.getBlue() >= 51)
                return ColourScheme (c.getARGB(), 0xFF3A2056, 0xFF2F1A4A, 0xFF5A3A7E, 0xFFE9DEFB,
                                     0xFF4A2C6C, 0xFFFFFFFF, 0xFF6A3FA0, 0xFFE9DEFB);

            // Otherwise widgets sit 10% and outlines 35% away from c: darker on a bright c and
            // brighter on a dark one, so both stay visible against it.
            const auto widget = bright ? c.darker (0.1f) : c.brighter (0.1f);
            const auto outline = bright ? c.darker (0.35f) : c.brighter (0.35f);
            const Colour text (bright ? 0xFF0A0A0A : 0xFFF0F0F0);
            const Colour highlightedText (bright ? 0xFF000000 : 0xFFFFFFFF);

            // The highlight colours contrast with c by 0.5 and 0.4, which keeps them readable
            // whichever side of the brightness line c falls on.
            return ColourScheme (c.getARGB(), widget.getARGB(), widget.getARGB(), outline.getARGB(), text.getARGB(),
                                 c.contrasting (0.5f).getARGB(), highlightedText.getARGB(),
                                 c.contrasting (0.4f).getARGB(), text.getARGB());
        }
    }

    // Reached only for a value outside the three modes; applyTheme then keeps the scheme it
    // already has.
    return std::nullopt;
}

void MonoLookAndFeel::applyTheme()
{
    if (auto scheme = makeColourScheme (themeMode, customColour))
        setColourScheme (*scheme);
}

bool MonoLookAndFeel::usesPurplePalette() const
{
    return customColour.getPerceivedBrightness() < 0.5f && customColour.getRed() < 80 && customColour.getBlue() >= 51;
}

// For custom, this uses the same derivation as makeColourScheme. Dark, and any other value, falls
// through to the colour after the switch.
Colour MonoLookAndFeel::getWidgetColour() const
{
    switch (themeMode)
    {
        case ThemeMode::light:  return Colour (0xFFDDDDD0);
        case ThemeMode::custom:
            if (usesPurplePalette())
                return Colour (0xFF3A2056);
            return isBright (customColour) ? customColour.darker (0.1f) : customColour.brighter (0.1f);
        // Breaking here leaves the dark colour to the return below, which also serves any value
        // outside the enumeration.
        case ThemeMode::dark:   break;
    }

    return Colour (0xFF1E1C2C);
}

Colour MonoLookAndFeel::getOutlineColour() const
{
    switch (themeMode)
    {
        case ThemeMode::light:  return Colour (0xFFB0B0A0);
        case ThemeMode::custom:
            if (usesPurplePalette())
                return Colour (0xFF5A3A7E);
            return isBright (customColour) ? customColour.darker (0.35f) : customColour.brighter (0.35f);
        case ThemeMode::dark:   break;
    }

    return Colour (0xFF383858);
}

Colour MonoLookAndFeel::getThemeBackgroundColour() const
{
    switch (themeMode)
    {
        case ThemeMode::light:  return Colour (0xFFE7E7D7);
        case ThemeMode::custom: return customColour;
        case ThemeMode::dark:   break;
    }

    return Colour (0xFF181828);
}

Colour MonoLookAndFeel::getThemeTextColour() const
{
    switch (themeMode)
    {
        case ThemeMode::light:  return Colour (0xFF141414);
        case ThemeMode::custom:
            if (usesPurplePalette())
                return Colour (0xFFE9DEFB);
            return Colour (isBright (customColour) ? 0xFF0A0A0A : 0xFFF0F0F0);
        case ThemeMode::dark:   break;
    }

    return Colour (0xFFE0E0F8);
}

//==============================================================================
Font MonoLookAndFeel::makeFont (float height, const String& style) const
{
    // An empty style asks for plain. Any other style is passed by name in the theme's family, and
    // getTypefaceForFont maps it to an embedded face.
    return style.isEmpty() ? Font (typefaceName, height, Font::plain)
                           : Font (typefaceName, style, height);
}

// Draws a rounded pill inset 1.5 px at the sides and 2 px at the top and bottom, clamped at zero:
// width 40 and height 20 give a 37 x 16 pill with corner 8. Pressed in, it is darker with a shadow
// at the top and a fixed text colour. Out, it is raised with a drop shadow, a gloss over the upper
// 48% and theme text at 55%.
void MonoLookAndFeel::drawPillSwitch (Graphics& g, int width, int height, bool pressedIn, const String& text) const
{
    const auto base = getWidgetColour();
    const Rectangle<float> r (1.5f, 2.0f, jmax (0.0f, (float) width - 3.0f), jmax (0.0f, (float) height - 4.0f));
    const float corner = r.getHeight() * 0.5f;
    const auto cx = r.getCentreX();
    Colour textColour;

    if (pressedIn)
    {
        g.setColour (base.darker (0.28f));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.28f), cx, r.getY(),
                                           Colours::transparentBlack, cx, r.getY() + 0.45f * r.getHeight(), false));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.0f), cx, r.getY() + corner,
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
        textColour = getThemeTextColour().withAlpha (0.55f);
    }

    g.setColour (textColour);
    // "Bold" selects the medium embedded face through getTypefaceForFont.
    g.setFont (makeFont (9.5f, "Bold"));
    g.drawText (text, Rectangle<int> ((int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight()),
                Justification::centred, false);
}

// Only fonts of the theme's family, of the default sans or with no family name are served from the
// embedded faces; any other family goes to the framework. Style "Black" picks the ultra face, any
// style containing "bold" in any case picks the medium face, and everything else picks the regular
// face.
Typeface::Ptr MonoLookAndFeel::getTypefaceForFont (const Font& font)
{
    const auto family = font.getTypefaceName();

    if (family.isNotEmpty() && family != typefaceName && family != Font::getDefaultSansSerifFontName())
        return LookAndFeel_V4::getTypefaceForFont (font);

    const auto style = font.getTypefaceStyle();
    Typeface::Ptr chosen;

    if (style == "Black")
        chosen = ultraTypeface;
    else if (style.containsIgnoreCase ("bold"))
        chosen = mediumTypeface;
    else
        chosen = regularTypeface;

    // A font that failed to load leaves the choice to the framework rather than handing it null.
    if (chosen == nullptr)
        return LookAndFeel_V4::getTypefaceForFont (font);

    return chosen;
}

//==============================================================================
void MonoLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                            bool highlighted, bool down)
{
    // The half-pixel inset keeps the 1 px outline inside the bounds, and the clamp keeps the sizes
    // of a very small button from going negative.
    auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    r.setSize (jmax (0.0f, r.getWidth()), jmax (0.0f, r.getHeight()));
    // The corner is 35% of the inset height, capped at 6: an inset height of 12 gives 4.2, and
    // from about 17.2 upwards the corner stays at 6.
    const float corner = jmin (0.35f * r.getHeight(), 6.0f);

    // A button given a colour of its own (a colour swatch) shows it; every other one the theme's.
    const auto base = button.isColourSpecified (TextButton::buttonColourId) ? button.findColour (TextButton::buttonColourId)
                                                                           : getWidgetColour();
    const auto outlineLight = getOutlineColour().brighter (0.3f);
    const bool toggled = button.getToggleState();
    const auto cx = r.getCentreX();

    auto vertical = [&] (Colour top, Colour bottom, float bottomY)
    {
        return ColourGradient (top, cx, r.getY(), bottom, cx, bottomY, false);
    };

    auto inner = r.reduced (0.3f);
    inner.setSize (jmax (0.0f, inner.getWidth()), jmax (0.0f, inner.getHeight()));

    // A disabled button is a flat translucent fill with a dark outline and no shading for its
    // state.
    if (! button.isEnabled())
    {
        g.setColour (base.withAlpha (0.45f));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colours::black.withAlpha (0.3f));
        g.drawRoundedRectangle (r, corner, 1.0f);
        return;
    }

    // Pressed and toggled share the sunken look. Only toggled adds the inner light ring, so a
    // toggled button still reads as on when it is not pressed.
    if (down || toggled)
    {
        g.setGradientFill (vertical (base.darker (0.2f), base, r.getBottom()));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (vertical (Colours::black.withAlpha (0.4f), Colours::transparentBlack, r.getCentreY()));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (r, corner, 1.0f);

        if (toggled)
        {
            g.setColour (outlineLight.withAlpha (0.6f));
            g.drawRoundedRectangle (inner, corner, 0.8f);
        }
        return;
    }

    // Idle look: a raised gradient with a faint gloss at the top, an inner light outline and an
    // outer dark outline.
    if (! highlighted)
    {
        g.setGradientFill (vertical (base.brighter (0.15f), base.darker (0.2f), r.getBottom()));
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (vertical (Colours::white.withAlpha (0.06f), Colours::transparentBlack,
                                     0.7f * (r.getY() + r.getHeight() / 2.0f)));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colours::white.withAlpha (0.14f));
        g.drawRoundedRectangle (inner, corner, 0.8f);
        g.setColour (Colours::black.withAlpha (0.35f));
        g.drawRoundedRectangle (r, corner, 0.8f);
        return;
    }

    // Hover look: a brighter top and a soft 3 px glow drawn 1.5 px outside the bounds.
    g.setGradientFill (vertical (base.brighter (0.28f), base.darker (0.2f), r.getBottom()));
    g.fillRoundedRectangle (r, corner);
    g.setGradientFill (vertical (Colours::white.withAlpha (0.1f), Colours::transparentBlack, r.getCentreY()));
    g.fillRoundedRectangle (r, corner);
    g.setColour (outlineLight.withAlpha (0.55f));
    g.drawRoundedRectangle (r, corner, 1.0f);
    g.setColour (outlineLight.withAlpha (0.18f));
    g.drawRoundedRectangle (r.expanded (1.5f), corner + 1.5f, 3.0f);
}

Font MonoLookAndFeel::getTextButtonFont (TextButton&, int buttonHeight)
{
    // 55% of the button height, clamped to 11..14: 20 px gives 11, 24 gives 13.2 and 30 gives 14.
    return makeFont (jlimit (11.0f, 14.0f, (float) buttonHeight * 0.55f));
}

// Lays the text out like the framework's own text button, but upper-cases it and halves its alpha
// when the button is disabled.
void MonoLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int height = button.getHeight();
    const int width = button.getWidth();
    // For a 100 x 24 button with a 13.2 px font: yIndent is 4, cornerSize 12 and fontHeight 8, so
    // each side indent is min(8, 2 + 6) = 8 and textWidth is 84.
    const int yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const int cornerSize = jmin (width, height) / 2;
    const int fontHeight = roundToInt (0.6f * font.getHeight());
    const int leftIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;

    // Nothing is drawn when the indents use up the whole width.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText().toUpperCase(), leftIndent, yIndent, textWidth,
                          height - yIndent * 2, Justification::centred, 2);
}

Font MonoLookAndFeel::getAlertWindowTitleFont()        { return makeFont (14.0f, "Bold"); }
Font MonoLookAndFeel::getAlertWindowMessageFont()      { return makeFont (12.0f); }
Font MonoLookAndFeel::getPopupMenuFont()               { return makeFont (13.0f); }
Font MonoLookAndFeel::getComboBoxFont (ComboBox&)      { return makeFont (12.0f); }
Font MonoLookAndFeel::getLabelFont (Label&)            { return makeFont (11.0f, "Bold"); }
Font MonoLookAndFeel::getSliderPopupFont (Slider&)     { return makeFont (11.0f); }

// Three kinds of label. Labels flagged bigFont, the slider text boxes made below, keep their font
// and shrink to fit. Labels inside a combo box keep their font. All others get the small label
// font in capitals. The outline drawn last uses whichever colour the branch taken set.
void MonoLookAndFeel::drawLabel (Graphics& g, Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const bool big = (bool) label.getProperties().getWithDefault ("bigFont", false);
        const bool combo = dynamic_cast<ComboBox*> (label.getParentComponent()) != nullptr;
        auto font = (big || combo) ? label.getFont() : getLabelFont (label);

        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        if (big)
        {
            // Shrinks first to the area's height and then by width: text 200 px wide in a 100 px
            // area halves the font height.
            font.setHeight (jmin ((float) area.getHeight(), font.getHeight()));
            const auto textWidth = font.getStringWidthFloat (label.getText());

            if (textWidth > (float) area.getWidth() && textWidth > 0.0f)
                font.setHeight (font.getHeight() * (float) area.getWidth() / textWidth);

            g.setFont (font);
            g.drawText (label.getText(), area, label.getJustificationType(), false);
        }
        else if (combo)
        {
            g.setFont (font);
            g.drawText (label.getText(), area, label.getJustificationType(), true);
        }
        else
        {
            g.setFont (font);
            const auto text = label.getText().toUpperCase();

            // A minimum horizontal scale of 1 forbids squeezing, so the text is drawn on one line
            // with an ellipsis. Below 1, it is fitted over as many lines as the height holds, at
            // least one: a 30 px area with an 11 px font gives 2.
            if (label.getMinimumHorizontalScale() >= 1.0f)
                g.drawText (text, area, label.getJustificationType(), true);
            else
                g.drawFittedText (text, area, label.getJustificationType(),
                                  jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                                  label.getMinimumHorizontalScale());
        }

        g.setColour (label.findColour (Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // An optional colour: a label being edited that names none gets no outline.
        const auto specified = label.isColourSpecified (Label::outlineWhenEditingColourId)
                            || isColourSpecified (Label::outlineWhenEditingColourId);
        g.setColour (specified ? label.findColour (Label::outlineWhenEditingColourId) : Colours::transparentBlack);
    }

    g.drawRect (label.getLocalBounds());
}

void MonoLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                        Slider::SliderStyle style, Slider& slider)
{
    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// Flags the slider's text box bigFont so that drawLabel fits the 90 px Black face to the box's
// height and width. Its outlines are made transparent, both normally and while it is being edited.
Label* MonoLookAndFeel::createSliderTextBox (Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeFont (90.0f, "Black"));
    label->getProperties().set ("bigFont", true);
    label->setColour (Label::outlineColourId, Colours::transparentBlack);
    label->setColour (Label::outlineWhenEditingColourId, Colours::transparentBlack);
    return label;
}

// Fills the title bar with the theme background and centres the upper-cased window name, fainter
// while the window is inactive. The button and icon arguments go unused.
void MonoLookAndFeel::drawDocumentWindowTitleBar (DocumentWindow& window, Graphics& g, int w, int h,
                                                  int, int, const Image*, bool)
{
    g.setColour (getThemeBackgroundColour());
    g.fillRect (0, 0, w, h);
    g.setColour (getThemeTextColour().withAlpha (window.isActiveWindow() ? 0.88f : 0.5f));
    g.setFont (makeFont (11.0f, "Bold"));
    g.drawText (window.getName().toUpperCase(), 0, 0, w, h, Justification::centred, true);
}

// Draws the upper-cased section name with 8 px margins at the sides, in the scheme's default text
// colour at 80%.
void MonoLookAndFeel::drawPropertyPanelSectionHeader (Graphics& g, const String& name, bool,
                                                      int width, int height)
{
    g.setFont (makeFont (11.0f, "Bold"));
    g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText).withAlpha (0.8f));
    g.drawText (name.toUpperCase(), 8, 0, width - 16, height, Justification::centredLeft, true);
}
