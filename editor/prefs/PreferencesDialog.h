#pragma once

#include "editor/MonoLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

// The tab bar's look: one tab that fills the bar, in the bold face. One instance, built with
// the initial custom theme; later theme changes do not reach it.
class PrefsTabLookAndFeel : public MonoLookAndFeel
{
public:
    static PrefsTabLookAndFeel& getInstance();

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
};

class PreferencesTabs : public juce::TabbedComponent
{
public:
    explicit PreferencesTabs (juce::TabbedButtonBar::Orientation orientation);
    ~PreferencesTabs() override;
};

// The screen pipette: a rounded button with an eyedropper glyph.
class PipetteButton : public juce::Button
{
public:
    PipetteButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

class SettingsPanelContent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
    std::function<void (juce::Graphics&)> onPaint;
};

// The "SETTINGS" tab: the background colour row (swatch with a colour selector, hex entry,
// paste, pipette, reset). Every colour applied is reported through onThemeChanged.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();
    ~SettingsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void applyColour (juce::Colour colour);
    void applyHexText();
    void pasteFromClipboard();
    void openColourSelector();
    void layoutRow();

    // The colour selector opened from the swatch while its call-out is open, else nullptr.
    juce::ColourSelector* getOpenColourSelector() const { return selector.getComponent(); }

    std::function<void (MonoLookAndFeel::ThemeMode, juce::Colour)> onThemeChanged;
    std::function<void()> onPickFromScreen;

    class ColorChangeListener : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster*) override { if (onChange) onChange(); }
        std::function<void()> onChange;
    };

    SettingsPanelContent content;
    juce::Viewport viewport;
    juce::Label colourLabel;
    juce::TextButton swatchButton;
    juce::TextEditor hexEditor;
    juce::TextButton pasteButton { "Paste" };
    PipetteButton pipetteButton;
    juce::TextButton resetButton { "Reset" };
    juce::Colour currentColour;
    std::unique_ptr<ColorChangeListener> colourListener;

    static constexpr juce::uint32 defaultColour = 0xFF2A1742;

private:
    juce::Component::SafePointer<juce::ColourSelector> selector;
    juce::Component::SafePointer<juce::CallOutBox> selectorBox;
    bool hexEdited = false; // typed into since the text was last set or applied

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

// The preferences window of one editor: opened from the editor's cog, closed by its close
// button, Escape, the pipette or a press on any other component of the plug-in, and deleted
// once closed. A colour chosen there switches the look to the custom theme at once, re-themes
// the owner and calls onColourApplied (which pushes the editor's state to the processor).
class PreferencesDialog
{
public:
    explicit PreferencesDialog (juce::Component& owner);
    ~PreferencesDialog();

    // Opens the dialog, or brings the open one to the front. Presses on the opener (the cog)
    // never count as presses outside the dialog.
    void open (juce::Component* opener = nullptr);

    juce::DialogWindow* getWindow() const { return prefsDialog.getComponent(); }
    SettingsPanel* getPanel() const;

    std::function<void()> onColourApplied;

    class PrefsMouseWatcher;
    class PrefsDialogCloser;

private:
    void applyThemeColour (juce::Colour colour);
    void pickFromScreen();
    void removeMouseWatcher();

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> opener;
    juce::Component::SafePointer<juce::DialogWindow> prefsDialog;
    std::unique_ptr<PrefsMouseWatcher> prefsMouseWatcher;
    std::unique_ptr<PrefsDialogCloser> prefsDialogCloser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PreferencesDialog)
    JUCE_DECLARE_NON_COPYABLE (PreferencesDialog)
};
