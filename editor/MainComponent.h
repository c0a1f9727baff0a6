#pragma once

#include "editor/DiceButton.h"
#include "editor/MonoLookAndFeel.h"
#include "editor/platform/HostKeyboard.h"
#include "editor/platform/HostWindowWatcher.h"
#include "editor/platform/OutsideClickHook.h"
#include "editor/prefs/PreferencesDialog.h"
#include "editor/ToolbarControls.h"
#include "editor/params/ParameterLockList.h"
#include "editor/browser/PluginBrowser.h"
#include "library/PluginScanDatabase.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class HostedPluginSlot;
class MutationEngine;
class VellmoxProcessor;

// Where everything of the main component goes at a content size W x H: all pure arithmetic,
// so the layout can be checked without building components.
struct MainLayout
{
    juce::Rectangle<int> toolbar, randomEffect, load, die, undo, redo, intensity, status, preferences;
    juce::Rectangle<int> presetArea, presets, fav, all, saveNew, overwrite;
    juce::Rectangle<int> lockList, logoBanner, hostedArea;
    int columnX = 0, columnWidth = 0;
    // The hosted editor's own bounds and the uniform scale the layout would give it.
    juce::Rectangle<int> hostedBounds;
    float hostedScale = 1.0f;

    static MainLayout compute (int width, int height, int hostedWidth, int hostedHeight, int scrollBarThickness);
};

// The whole content of the editor window: toolbar, preset row, parameter panel, logo banner
// and, on the left, the embedded editor of the hosted plug-in.
class MainComponent : public juce::Component
{
public:
    // The large percentage number that the user drags up and down.
    class IntensityDragger : public juce::Component,
                             public juce::SettableTooltipClient
    {
    public:
        IntensityDragger() = default;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;

        // Clamps to 0..100; an unchanged value does nothing, a new one repaints and notifies.
        void setValue (double newValue, bool notify);

        std::function<void()> onChange;
        double value = 3.0;
        double dragStartValue = 3.0;
        float dragStartY = 0.0f;
        bool hovered = false;

    private:
        // Whether the current drag runs at the fine rate; a change of Shift re-anchors it at
        // the last position seen, so the value goes on from where it is.
        bool dragIsFine = false;
        float lastDragY = 0.0f;

        JUCE_DECLARE_NON_COPYABLE (IntensityDragger)
    };

    // The product and maker word marks at the bottom of the right column.
    class LogoBanner : public juce::Component
    {
    public:
        LogoBanner() = default;
        void paint (juce::Graphics&) override;

        // Where the two logos go within bounds (x, y, w, h); empty when they are not drawn.
        static void placeLogos (juce::Rectangle<float> bounds, juce::Rectangle<float> productLogoBounds,
                                juce::Rectangle<float> makerLogoBounds,
                                juce::Rectangle<float>& productTarget, juce::Rectangle<float>& makerTarget);

        std::unique_ptr<juce::Drawable> productLogo;
        std::unique_ptr<juce::Drawable> makerLogo;

    private:
        JUCE_DECLARE_NON_COPYABLE (LogoBanner)
    };

    explicit MainComponent (VellmoxProcessor& processor);
    ~MainComponent() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // The content size for a hosted editor of this size (960 x 540 without one).
    static juce::Point<int> contentSizeFor (int hostedWidth, int hostedHeight);
    // Asks the window for the content size and size mode of the hosted editor when either changed.
    void updateContentSize();
    // Whether the hosted editor is the hosted plug-in's own, a native window embedded through
    // XEmbed, rather than the framework's generic editor, an ordinary component.
    bool hostedEditorIsNative() const;

    // Plug-in actions.
    void loadPlugin (const juce::PluginDescription& description);
    void loadRandomEffect();
    void openPluginBrowser();
    void mutateParameters();
    void undoMutation();
    void redoMutation();
    void randomizeParameterSet (const juce::StringArray& keywords);
    void refreshParameters();
    void updateUndoRedoButtons();
    void embedHostedEditor();
    void removeHostedEditor();
    // The status of a plug-in brought in: loadedText, or the error of its editor that failed to open.
    void showLoadedStatus (const juce::String& loadedText);
    void pushStateToProcessor();
    // Opens the preferences, or brings the open window to the front.
    void openPreferences();
    void refreshFromProcessor();

    // Preset actions (MainComponentPresets.cpp).
    // pluginStateFailed, when given, tells whether the hosted plug-in threw giving its state.
    PresetManager::Preset buildPreset (bool* pluginStateFailed = nullptr);
    void saveNewPreset();
    void savePresetAs (const juce::String& category, const juce::String& name);
    void overwritePreset();
    void saveCurrentPreset (const juce::String& name, const juce::String& category);
    // Whether the file Overwrite writes is still there. When it has been deleted, the current
    // preset is forgotten and Overwrite disabled, so that it never brings the preset back.
    bool currentPresetFileExists();
    void loadRandomFavourite();
    void loadRandomPreset();
    void applyPreset (const PresetManager::Preset& preset);
    void openPresetBrowser();
    void closePresetBrowser();

    // Re-places the native windows of the hosted editor (they follow no component move).
    void placeEmbeddedWindows();

    // The effects the random pick chooses from: not instruments, not disabled, not this module's
    // own class in any copy of its bundle, in list order.
    static juce::Array<juce::PluginDescription> randomPickCandidates (const PluginScanDatabase& database);

    std::function<void (int, int)> onSizeRequest;
    VellmoxProcessor& processor;
    HostedPluginSlot* pluginSlot;
    MutationEngine* mutationEngine;
    ParameterLockList lockList;
    PresetManager presetManager;
    PluginScanDatabase scanDatabase;
    std::unique_ptr<PluginBrowserWindow> browserWindow;
    juce::String pluginFile, pluginName, manufacturerName, presetName, presetCategory;
    // The listed entry (developer folder, file name) that Overwrite writes: where the current
    // preset was loaded from or last saved.
    juce::String presetFolder, presetFileName;
    juce::TextButton loadButton { "Load FX" };
    TextDiceButton randomEffectButton { "RND" };
    DiceButton dieButton;
    UndoBtn undoButton;
    RedoBtn redoButton;
    juce::TextButton presetsButton { "Presets" };
    TextDiceButton favButton { "FAV" };
    TextDiceButton allButton { "ALL" };
    SaveNewBtn saveNewButton;
    OverwriteBtn overwriteButton;
    CogwheelButton preferencesButton;
    IntensityDragger intensityDragger;
    juce::Label statusLabel;
    LogoBanner logoBanner;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    int hostedEditorWidth = 0, hostedEditorHeight = 0;
    // Why the hosted plug-in's editor could not be opened by the last embedHostedEditor; empty
    // when it is shown.
    juce::String hostedEditorError;
    int contentWidth = 960, contentHeight = 540;
    // Whether the content size last asked for held a native window.
    bool contentHoldsNativeWindow = false;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    HostKeyboard hostKeyboard { *this };
    bool isLoading = false;
    bool sizeRequestSent = false;
    juce::Component::SafePointer<juce::CallOutBox> presetCallOut;
    // The preferences window opened from the cog (it holds the dialog's weak reference).
    std::unique_ptr<PreferencesDialog> preferences;
    OutsideClickHook* outsideClickHook = nullptr;
    juce::Component::SafePointer<juce::CallOutBox> saveCallOut;

    // This editor's own theme. The look-and-feel is one object shared by every open editor of
    // the process; each editor puts its own theme into it before it paints.
    MonoLookAndFeel::ThemeMode themeMode = MonoLookAndFeel::ThemeMode::custom;
    juce::Colour customColour { 0xFF2A1742 };
    // The generation of the hosted instance that the parameter panel was built for; 0 when the
    // panel is empty.
    juce::uint64 lockListGeneration = 0;
    // Hides the browser, preferences and preset windows when the host hides the editor's window.
    std::unique_ptr<vellmox::HostWindowWatcher> hostWindowWatcher;

private:
    MonoLookAndFeel& lookAndFeel();
    void applyOwnTheme();
    void adoptThemeIfChangedElsewhere();
    void setThemeColour (juce::Colour colour);
    void showNoPlugin();
    void pushIntensity();
    void pushLocks();
    void rebuildLockList (juce::AudioPluginInstance* instance);
    void applyRandomPick (const PresetManager::FavoriteList& candidates);
    void hideOwnWindows();
    bool editorWindowHidden();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
