#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The plug-in's one look-and-feel: a colour theme (dark, light or a custom background colour),
// the embedded typefaces behind the family name "Inter", and a few drawing overrides.
class MonoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class ThemeMode : int
    {
        dark = 0,
        light = 1,
        custom = 2
    };

    MonoLookAndFeel();
    ~MonoLookAndFeel() override;

    // The process-wide instance, built on first use.
    static MonoLookAndFeel& getInstance();

    // Makes the instance the framework's default look-and-feel, or gives the default back to
    // the framework. Both flush the framework's typeface cache, which otherwise keeps faces
    // that an earlier default look-and-feel chose.
    static void installAsDefault();
    static void removeAsDefault();

    // Builds and installs the colour scheme of themeMode and customColour.
    void applyTheme();

    juce::Colour getWidgetColour() const;
    juce::Colour getOutlineColour() const;
    bool usesPurplePalette() const;

    // The background of windows and panels and the colour of titles in the current theme.
    juce::Colour getThemeBackgroundColour() const;
    juce::Colour getThemeTextColour() const;

    // The scheme applyTheme installs for a mode and custom colour; nullopt for an unknown mode.
    static std::optional<ColourScheme> makeColourScheme (ThemeMode mode, juce::Colour custom);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    juce::Font getPopupMenuFont() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen,
                                         int width, int height) override;

    // The pill switch of list rows (lock and enable switches) in a component of the given size:
    // sunk in with orange text when pressedIn, raised otherwise; the text is centred in it.
    void drawPillSwitch (juce::Graphics&, int width, int height, bool pressedIn, const juce::String& text) const;

    // A font of the embedded families: typefaceName with a pixel height and a style.
    juce::Font makeFont (float height, const juce::String& style = {}) const;

    juce::String typefaceName { "Inter" };
    ThemeMode themeMode = ThemeMode::custom;
    juce::Colour customColour { 0xFF2A1742 };
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr ultraTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoLookAndFeel)
};
