/*
 * Runs the plug-in's main editor: a toolbar (random effect, plugin browser, mutate, undo/redo,
 * intensity, status), a preset row, a parameter lock list and a logo banner on the right, and the
 * hosted plug-in's own editor on the left. MainLayout::compute turns the window size and the
 * hosted editor's size into every rectangle, and resized applies them. A load goes through
 * loadPlugin into the plugin slot, rebuilds the lock list, embeds the hosted editor, and asks the
 * wrapper for a new window size through onSizeRequest. Intensity, locks, theme colour and size are
 * pushed into the processor whenever they change and again on destruction, so a host save made
 * after the editor closes still finds them. The open-editor count and the last applied theme are
 * file statics shared by every editor of the process, because all of them draw with one
 * look-and-feel.
 */
#include "editor/MainComponent.h"

#include "editor/platform/EditorWindowing.h"

#include "engine/HostedPluginSlot.h"
#include "engine/MutationEngine.h"
#include "engine/OwnPluginClass.h"
#include "engine/VellmoxProcessor.h"

#include "VellmoxBinaryData.h"

#include <juce_gui_extra/juce_gui_extra.h>

using namespace juce;

namespace
{
// Open editors of the process. The look-and-feel stays the framework's default while any is
// open, so closing one editor leaves the fonts of the others alone.
int openMainComponents = 0;

// The theme that an editor last put into the shared look-and-feel. Anything else found there
// was written by the preferences of the editor that pushes next.
MonoLookAndFeel::ThemeMode lastAppliedMode = MonoLookAndFeel::ThemeMode::custom;
// Starts equal to the default custom colour, so a first editor that applies its own default is not
// taken for a change made elsewhere.
Colour lastAppliedColour { 0xFF2A1742 };

const Colour defaultCustomColour { 0xFF2A1742 };

// A slot of nominal width taken from the left of what remains of a row.
Rectangle<int> takeSlot (int& x, int rowEnd, int nominal)
{
    // The width never exceeds what is left of the row and is never negative. With x = 100, rowEnd
    // = 130 and nominal 44, the slot is 30 wide, x becomes 130, and every later slot is 0 wide.
    const auto width = jmin (nominal, jmax (0, rowEnd - x));
    // Only x and width matter to callers, which set their own y and height.
    Rectangle<int> slot (x, 0, width, 0);
    x += width;
    return slot;
}

Rectangle<int> centredSquare (Rectangle<int> slot, int side, int y)
{
    // Integer halving puts a leftover odd pixel on the right: a 49-wide slot at 14 with side 48
    // gives x = 14.
    return { slot.getX() + (slot.getWidth() - side) / 2, y, side, side };
}

Rectangle<int> centredAt (int cx, int cy, int w, int h)
{
    // With cx = 929 and w = 28 the left edge is 915.
    return { cx - w / 2, cy - h / 2, w, h };
}

void showWarning (const String& title, const String& message)
{
    // Asynchronous, so the caller carries on while the box is showing.
    AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, title, message);
}

std::vector<int> ascending (const std::set<int>& indices)
{
    // A std::set iterates in order, so the vector is sorted and holds no duplicates.
    return { indices.begin(), indices.end() };
}

bool messageThreadIsOurs()
{
    auto* manager = MessageManager::getInstanceWithoutCreating();
    // False when no message manager exists yet, so early or late calls push nothing.
    return manager != nullptr && (manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager());
}
} // namespace

//==============================================================================
MainLayout MainLayout::compute (int W, int H, int hostedWidth, int hostedHeight, int scrollBarThickness)
{
    // At 960 x 540 with no hosted editor: iw = 932, ih = 524, toolbar height t = 54, rem = 470,
    // right column 400 wide at x = 558, hosted area (14, 62, 532, 470).
    MainLayout l;
    const bool hasHosted = hostedWidth > 0 && hostedHeight > 0;
    const auto iw = jmax (0, jmax (0, W - 4) - 24);
    const auto ih = jmax (0, jmax (0, H - 4) - 12);

    auto cw0 = 400;

    if (hasHosted)
        cw0 = jmax (300, iw - roundToInt ((float) (ih - 68) / (float) hostedHeight * (float) hostedWidth));

    const auto t = jmin (ih, 54);
    l.toolbar = { 14, 8, iw, t };
    const auto rem = ih - t;

    // When the viewport reports no scroll bar thickness, 8 is used, so the buttons keep their
    // place.
    const auto s = scrollBarThickness > 0 ? scrollBarThickness : 8;
    // At the default size cx = 14 + 932 - 8 - 9 = 929, and the preferences button becomes (915,
    // 21, 28, 28).
    const auto cx = 14 + iw - s - 9;
    const auto cy = 8 + t / 2;
    l.preferences = centredAt (cx, cy, 28, 28);

    // The toolbar row, left to right.
    const auto rowEnd = cx - 17;
    // The row stops 17 pixels left of the preferences button; when that point lies left of 14, x
    // starts there and every slot comes out 0 wide.
    auto x = jmin (cx - 17, 14);

    // Traced at t = 54: slot 14..62 with a 48-pixel square at y = 11, then a 6-pixel gap, leaving
    // x = 68.
    l.randomEffect = centredSquare (takeSlot (x, rowEnd, t - 6), t - 6, 11);
    takeSlot (x, rowEnd, 6);

    const auto loadSlot = takeSlot (x, rowEnd, 148);
    // The load button is 78.96 % of t - 6 high: 48 gives round (37.9) = 38, so it sits at (70, 16,
    // 144, 38).
    const auto lh = roundToInt ((float) (t - 6) * 78.96f / 100.0f);
    l.load = { loadSlot.getX() + (loadSlot.getWidth() - 144) / 2, 8 + (t - lh) / 2, 144, lh };

    l.die = centredSquare (takeSlot (x, rowEnd, t), t - 6, 11);

    const auto undoSlot = takeSlot (x, rowEnd, 44);
    // Undo and redo each get a 44-pixel slot with 2 pixels trimmed on each side; at t = 54 they
    // are 30 high from y = 20.
    l.undo = { undoSlot.getX() + 2, 20, jmax (0, undoSlot.getWidth() - 4), jmax (0, t - 24) };
    const auto redoSlot = takeSlot (x, rowEnd, 44);
    l.redo = { redoSlot.getX() + 2, 20, jmax (0, redoSlot.getWidth() - 4), jmax (0, t - 24) };

    const auto intensitySlot = takeSlot (x, rowEnd, 80);
    l.intensity = { intensitySlot.getX(), 12, intensitySlot.getWidth(), jmax (0, t - 8) };

    const auto restWidth = jmax (0, rowEnd - x);
    // The status label takes all that remains of the row: from 440 at the default size, 912 - 438
    // - 4 = 470 wide.
    l.status = { x + 2, 10, jmax (0, restWidth - 4), jmax (0, t - 4) };

    // The right column.
    const auto cw = jmin (iw, cw0);
    const auto lw = iw - cw;
    const auto colX = 14 + lw + 12;
    l.columnX = colX;
    l.columnWidth = cw;

    const auto rh = jmin (rem, 44);
    const auto rowY = 8 + t;
    const auto rowCentreY = 8 + t + rh / 2;
    // The same offset as cx, so at full width the overwrite button sits under the preferences
    // button (x 929); save-new is one button to its left.
    const auto overwriteX = colX + cw - s - 21;
    l.overwrite = centredAt (overwriteX, rowCentreY, 28, 28);
    l.saveNew = centredAt (overwriteX - 28, rowCentreY, 28, 28);

    // The preset area runs from the column's left edge to 45 pixels left of the preferences
    // button's centre, which leaves room for the two save buttons. At the default size it is (560,
    // 64, 322, 40).
    const auto ax = jmin (cx - 45, colX);
    const auto aw = (cx - 45) - ax;
    const Rectangle<int> a (ax + 2, rowY + 2, jmax (0, aw - 4), jmax (0, rh - 4));
    l.presetArea = a;
    // The presets button spans the whole area; the all and fav dice are placed over its right end.
    l.presets = a;

    const auto d = a.getHeight() - 4;
    auto right = a.getRight();
    const auto takeFromRight = [&right, &a] (int nominal)
    {
        // Slots are cut from the right edge inward, again clipped to never go past the area's left
        // edge.
        const auto width = jmin (nominal, jmax (0, right - a.getX()));
        right -= width;
        return Rectangle<int> (right, a.getY(), width, a.getHeight());
    };

    // At the default size d = 36: all at x 846, a 3-pixel gap, then fav at x 807, both 36 square
    // at y 66.
    l.all = centredSquare (takeFromRight (jmin (a.getWidth(), d)), d, a.getY() + 2);
    takeFromRight (3);
    l.fav = centredSquare (takeFromRight (jmin (a.getWidth(), d)), d, a.getY() + 2);

    const auto bh = jmin (rem - rh, 54);
    const auto bw = jmin (cw, 180);
    // Anchored to the column's bottom right corner: (778, 478, 180, 54) at the default size.
    l.logoBanner = { colX + cw - bw, 8 + t + rem - bh, bw, bh };
    // The lock list fills the column between the preset row and the banner: (558, 106, 400, 372)
    // at the default size.
    l.lockList = { colX, 8 + t + rh, cw, rem - rh - bh };

    l.hostedArea = { 14, 8 + t, lw, rem };

    if (hasHosted)
    {
        // For 600 x 400 in the 624 x 430 area the factor is min (1.075, 1.04) = 1.04; the bounds
        // below still keep the editor's own size.
        l.hostedScale = jmin ((float) rem / (float) hostedHeight, (float) lw / (float) hostedWidth);
        l.hostedBounds = { 14, 8 + t, hostedWidth, hostedHeight };
    }
    else
    {
        // With no hosted editor its bounds fill the whole left area.
        l.hostedBounds = l.hostedArea;
    }

    return l;
}

//==============================================================================
MainComponent::MainComponent (VellmoxProcessor& p)
    : processor (p),
      pluginSlot (&p.pluginSlot),
      mutationEngine (&p.mutationEngine),
      scanDatabase (p.pluginSlot.formatManager)
{
    // Counted before the install, so the destructor's decrement pairs with it.
    ++openMainComponents;
    MonoLookAndFeel::installAsDefault();
    setLookAndFeel (&lookAndFeel());

    // The processor reaches the open editor through this pointer; the destructor clears it.
    processor.mainComponent = this;
    // A SafePointer, because the processor may fire this after the component has been deleted; the
    // call then does nothing.
    processor.onStateRestored = [safe = SafePointer<MainComponent> (this)]
    {
        if (auto* self = safe.getComponent())
        {
            // A restored state is no preset of ours.
            self->presetName.clear();
            self->presetCategory.clear();
            self->overwriteButton.setEnabled (false);
            self->refreshFromProcessor();
        }
    };
    // Drops the embedded editor before the slot replaces the instance it belongs to.
    processor.onHostedInstanceWillChange = [safe = SafePointer<MainComponent> (this)]
    {
        if (auto* self = safe.getComponent())
            self->removeHostedEditor();
    };

    setOpaque (true);

    loadButton.onClick = [this] { openPluginBrowser(); };
    loadButton.setTooltip ("Open the plugin browser to load a VST3 or AU instrument or effect");
    addAndMakeVisible (loadButton);

    randomEffectButton.onRollFinished = [this] { loadRandomEffect(); };
    randomEffectButton.tooltipText = "Load a random FX plugin from your library";
    addAndMakeVisible (randomEffectButton);

    dieButton.onRoll = [this] { mutateParameters(); };
    dieButton.tooltipText = "Randomly mutate plugin parameters - intensity controls how far values shift";
    dieButton.cube3D = true;
    dieButton.setEnabled (false);
    addAndMakeVisible (dieButton);

    undoButton.onClick = [this] { undoMutation(); };
    undoButton.setTooltip ("Undo last mutation - restore previous parameter values");
    undoButton.setEnabled (false);
    addAndMakeVisible (undoButton);

    redoButton.onClick = [this] { redoMutation(); };
    redoButton.setTooltip ("Redo last undone mutation");
    redoButton.setEnabled (false);
    addAndMakeVisible (redoButton);

    presetsButton.onClick = [this] { openPresetBrowser(); };
    presetsButton.setTooltip ("Browse, load, and manage saved Vellmox presets");
    addAndMakeVisible (presetsButton);

    favButton.onRollFinished = [this] { loadRandomFavourite(); };
    favButton.tooltipText = "Load a random preset from your favorites";
    favButton.rollMs = 190;
    addAndMakeVisible (favButton);

    allButton.onRollFinished = [this] { loadRandomPreset(); };
    allButton.tooltipText = "Load a random preset from all presets";
    allButton.rollMs = 190;
    addAndMakeVisible (allButton);

    saveNewButton.onClick = [this] { saveNewPreset(); };
    saveNewButton.setTooltip ("Save as new preset");
    saveNewButton.setEnabled (false);
    addAndMakeVisible (saveNewButton);

    overwriteButton.setName ("Save current preset");
    overwriteButton.onClick = [this] { overwritePreset(); };
    overwriteButton.setTooltip ("Overwrite current preset");
    overwriteButton.setEnabled (false);
    addAndMakeVisible (overwriteButton);

    preferences = std::make_unique<PreferencesDialog> (*this);
    preferences->onColourApplied = [this] { pushStateToProcessor(); };
    preferencesButton.onClick = [this] { openPreferences(); };
    preferencesButton.setTooltip ("Preferences");
    addAndMakeVisible (preferencesButton);

    intensityDragger.onChange = [this] { pushIntensity(); };
    intensityDragger.setTooltip ("Drag up/down to set mutation intensity - Shift for fine control");
    addAndMakeVisible (intensityDragger);

    statusLabel.setText ("NO PLUGIN LOADED", dontSendNotification);
    statusLabel.setFont (lookAndFeel().makeFont (11.0f, "Bold"));
    statusLabel.setJustificationType (Justification::centredLeft);
    addAndMakeVisible (statusLabel);

    lockList.onRefresh = [this] { refreshParameters(); };
    // A host save after the editor has closed must find every lock the user set.
    lockList.onLocksChanged = [this] { pushLocks(); };
    lockList.onRandomizeGroup = [this] (const StringArray& keywords) { randomizeParameterSet (keywords); };
    addAndMakeVisible (lockList);

    tooltipWindow.setAlwaysOnTop (true);

    logoBanner.productLogo = Drawable::createFromImageData (VellmoxBinary::VELLMOX_LOGO_svg, (size_t) VellmoxBinary::VELLMOX_LOGO_svgSize);
    logoBanner.makerLogo = Drawable::createFromImageData (VellmoxBinary::TARNWHISTLE_LOGO_svg, (size_t) VellmoxBinary::TARNWHISTLE_LOGO_svgSize);
    logoBanner.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logoBanner);

    // The default size before any hosted editor; contentSizeFor gives the same 960 x 540.
    setSize (960, 540);

    themeMode = MonoLookAndFeel::ThemeMode::custom;
    customColour = defaultCustomColour;
    // Pushes the default custom colour into the shared look-and-feel and records it as last
    // applied.
    applyOwnTheme();
    // Setting the same look-and-feel again would notify nothing; going through nullptr makes the
    // framework send the change to this component and its children.
    setLookAndFeel (nullptr);
    setLookAndFeel (&lookAndFeel());

    // Both loads fill the database before the first refresh or browser call reads it.
    scanDatabase.loadKnownPlugins();
    scanDatabase.loadLists();

    // Inside a host's window only text fields take the keyboard.
    HostKeyboard::leaveKeysToHost (*this);

    // The first editor of an instance whose intensity was neither restored nor chosen sets the
    // dragger's initial value; every other one takes the engine's in refreshFromProcessor.
    if (! mutationEngine->hasChosenIntensity())
        pushIntensity();

    // Runs after pushIntensity so the dragger shows the engine's value, restored or freshly
    // chosen.
    refreshFromProcessor();

    // Created last so its callback can only reach a fully built component.
    hostWindowWatcher = std::make_unique<vellmox::HostWindowWatcher> (*this, [this] { hideOwnWindows(); });
}

MainComponent::~MainComponent()
{
    // Goes first; from here on editorWindowHidden reports false.
    hostWindowWatcher.reset();
    // The host may save after the editor has gone.
    pushStateToProcessor();
    closePresetBrowser();

    if (saveCallOut != nullptr)
        saveCallOut->dismiss();

    preferences.reset();
    // Cleared so the processor stops calling into this editor.
    processor.onStateRestored = nullptr;
    processor.onHostedInstanceWillChange = nullptr;
    processor.mainComponent = nullptr;

    // Only the last open editor removes the shared default look-and-feel.
    if (--openMainComponents == 0)
        MonoLookAndFeel::removeAsDefault();

    setLookAndFeel (nullptr);
    // Last, after the processor no longer refers to this editor.
    removeHostedEditor();
}

void MainComponent::openPreferences()
{
    // Opens the dialog anchored to the preferences button.
    preferences->open (&preferencesButton);
}

// The host hid the editor's window (the framework hears nothing of it): nothing of ours stays
// on the screen without it. The buttons open everything again as usual.
void MainComponent::hideOwnWindows()
{
    // Hidden rather than destroyed, so the next open finds the browser's state as it was.
    if (browserWindow != nullptr)
        browserWindow->setVisible (false);

    // Closed through its close button so the dialog runs its usual close path.
    if (auto* dialog = preferences->getWindow(); dialog != nullptr && dialog->isVisible())
        dialog->closeButtonPressed();

    closePresetBrowser();

    if (saveCallOut != nullptr)
        saveCallOut->dismiss();
}

bool MainComponent::editorWindowHidden()
{
    // False before the watcher exists and after the destructor has reset it.
    return hostWindowWatcher != nullptr && hostWindowWatcher->isHidden();
}

MonoLookAndFeel& MainComponent::lookAndFeel()
{
    // One instance serves every editor of the process.
    return MonoLookAndFeel::getInstance();
}

void MainComponent::applyOwnTheme()
{
    auto& look = lookAndFeel();
    look.themeMode = themeMode;
    look.customColour = customColour;
    look.applyTheme();
    lastAppliedMode = themeMode;
    // Recorded so adoptThemeIfChangedElsewhere can tell a change made by another editor's
    // preferences from this editor's own.
    lastAppliedColour = customColour;
}

void MainComponent::adoptThemeIfChangedElsewhere()
{
    auto& look = lookAndFeel();

    // Nothing changed since any editor last applied its theme.
    if (look.themeMode == lastAppliedMode && look.customColour == lastAppliedColour)
        return;

    // The shared values become this editor's own without applying anything again.
    themeMode = look.themeMode;
    customColour = look.customColour;
    lastAppliedMode = themeMode;
    lastAppliedColour = customColour;
}

void MainComponent::setThemeColour (Colour colour)
{
    // Records the colour, applies it to the shared look-and-feel and repaints this component
    // through a fresh look-and-feel change.
    customColour = colour;
    applyOwnTheme();
    setLookAndFeel (nullptr);
    setLookAndFeel (&lookAndFeel());
}

//==============================================================================
Point<int> MainComponent::contentSizeFor (int hostedWidth, int hostedHeight)
{
    if (hostedWidth > 0 && hostedHeight > 0)
        return { jmax (hostedWidth + 428, 700), jmax (hostedHeight + 88, 500) };

    return { 960, 540 };
}

bool MainComponent::hostedEditorIsNative() const
{
    // The slot gives the plug-in's own editor, whose native window the framework embeds only
    // once the editor is showing, or else the framework's generic editor.
    return hostedEditor != nullptr && dynamic_cast<GenericAudioProcessorEditor*> (hostedEditor.get()) == nullptr;
}

void MainComponent::updateContentSize()
{
    const auto size = contentSizeFor (hostedEditorWidth, hostedEditorHeight);
    const auto native = hostedEditorIsNative();

    // The window's size mode follows the hosted editor also when the size stays the same.
    if (size.x == contentWidth && size.y == contentHeight && native == contentHoldsNativeWindow)
        return;

    contentWidth = size.x;
    contentHeight = size.y;
    contentHoldsNativeWindow = native;

    if (onSizeRequest)
        onSizeRequest (contentWidth, contentHeight);
}

void MainComponent::parentHierarchyChanged()
{
    // One request only, only once embedded in a parent, and only with no instance loaded; with an
    // instance, embedHostedEditor sends the size through updateContentSize.
    if (sizeRequestSent || getTopLevelComponent() == this || pluginSlot->instance != nullptr)
        return;

    sizeRequestSent = true;

    if (onSizeRequest)
        onSizeRequest (contentWidth, contentHeight);
}

void MainComponent::childBoundsChanged (Component* child)
{
    if (hostedEditor == nullptr || child != hostedEditor.get())
        return;

    // Bounds changes that keep the size, such as moves, need no new window size.
    if (child->getWidth() == hostedEditorWidth && child->getHeight() == hostedEditorHeight)
        return;

    // Stored at once, so further calls at the same size queue nothing more.
    hostedEditorWidth = child->getWidth();
    hostedEditorHeight = child->getHeight();

    // Deferred to after the current bounds change; the checks drop it when the editor was deleted
    // or the hosted editor removed meanwhile.
    MessageManager::callAsync ([safe = SafePointer<MainComponent> (this)]
    {
        if (auto* self = safe.getComponent())
            if (self->hostedEditor != nullptr)
            {
                self->updateContentSize();
                self->resized();
            }
    });
}

void MainComponent::resized()
{
    // Recomputed from scratch on every resize; the scroll bar thickness decides where the
    // right-hand buttons sit.
    const auto l = MainLayout::compute (getWidth(), getHeight(), hostedEditorWidth, hostedEditorHeight,
                                        lockList.viewport.getScrollBarThickness());

    preferencesButton.setBounds (l.preferences);
    randomEffectButton.setBounds (l.randomEffect);
    loadButton.setBounds (l.load);
    dieButton.setBounds (l.die);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    intensityDragger.setBounds (l.intensity);
    intensityDragger.setMouseCursor (MouseCursor::UpDownResizeCursor);
    statusLabel.setBounds (l.status);
    overwriteButton.setBounds (l.overwrite);
    saveNewButton.setBounds (l.saveNew);
    presetsButton.setBounds (l.presets);
    allButton.setBounds (l.all);
    favButton.setBounds (l.fav);
    logoBanner.setBounds (l.logoBanner);
    lockList.setBounds (l.lockList);

    if (hostedEditor != nullptr)
    {
        // The hosted editor is a native window embedded through XEmbed: it follows no
        // component transform, so it keeps its own size at the top left of its area.
        hostedEditor->setTransform ({});
        hostedEditor->setBounds (l.hostedBounds);
        // Native windows are placed after the component bounds they follow.
        placeEmbeddedWindows();
    }
}

void MainComponent::placeEmbeddedWindows()
{
    if (hostedEditor != nullptr)
        vellmox::placeEmbeddedWindows (*hostedEditor);
}

void MainComponent::paint (Graphics& g)
{
    auto& look = lookAndFeel();

    // Another open editor may have put its own theme into the shared look-and-feel.
    if (look.themeMode != themeMode || look.customColour != customColour)
        applyOwnTheme();

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto background = themeMode == MonoLookAndFeel::ThemeMode::light ? Colour (0xFFE7E7D7)
                          : themeMode == MonoLookAndFeel::ThemeMode::custom ? customColour
                          : Colour (0xFF181828);
    g.fillAll (background);

    // The glow's radius follows the longer side: at 960 x 540 it is 816, centred at (288, 118.8).
    const auto r = 0.85f * jmax (w, h);
    g.setGradientFill (ColourGradient (look.getOutlineColour().withAlpha (0.1f), 0.3f * w, 0.22f * h,
                                       Colours::transparentBlack, 0.3f * w + r, 0.22f * h + r, true));
    g.fillAll();

    g.setColour (background);
    // A 2-pixel frame in the background colour covers the glow along the edges.
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

//==============================================================================
void MainComponent::rebuildLockList (AudioPluginInstance* instance)
{
    // Audio is suspended while the lock list reads the instance's parameters.
    pluginSlot->suspendAudio();
    lockList.setPlugin (instance);
    pluginSlot->resumeAudio();
    // 0 marks rows built for no instance, which pushLocks never sends to the engine.
    lockListGeneration = instance != nullptr ? pluginSlot->instanceGeneration : 0;
}

void MainComponent::loadPlugin (const PluginDescription& description)
{
    // A choice that arrives after the user closed the editor loads nothing.
    if (editorWindowHidden())
        return;

    // A second choice while a load runs is refused with a warning instead of queued.
    if (isLoading)
    {
        showWarning ("Loading in Progress", "Only one plugin can be loaded at a time. Please wait.");
        return;
    }

    isLoading = true;
    // The old editor goes before the slot replaces its instance.
    removeHostedEditor();

    String error;

    if (pluginSlot->loadFromDescription (description, error))
    {
        // Recorded in the processor so the choice is part of the saved state.
        processor.hostedDescription = description;
        processor.hasHostedPlugin = true;
        pluginFile = description.fileOrIdentifier;
        pluginName = description.name;
        manufacturerName = description.manufacturerName;
        presetName.clear();
        presetCategory.clear();

        // A preset's grouping belongs to the preset's plug-in.
        lockList.clearPresetGroups();
        // Default locks are set under the same audio suspension as the rebuild.
        pluginSlot->suspendAudio();
        lockList.setPlugin (pluginSlot->instance.get());
        lockList.applyDefaultLocks();
        pluginSlot->resumeAudio();
        lockListGeneration = pluginSlot->instanceGeneration;

        // Embedded before the status is set, so showLoadedStatus can report an editor failure
        // instead.
        embedHostedEditor();
        showLoadedStatus ("Loaded: " + pluginName);

        dieButton.setEnabled (true);
        saveNewButton.setEnabled (true);
        overwriteButton.setEnabled (false);
        lockList.refreshButton.setEnabled (true);
        updateUndoRedoButtons();
        isLoading = false;

        // A host save after the editor has closed must find this plug-in's locks.
        pushStateToProcessor();
        return;
    }

    statusLabel.setText ("Error: " + error, dontSendNotification);
    showWarning ("Plugin Load Failed", error);
    // The content size and layout follow whatever editor remains after the failed load.
    updateContentSize();
    resized();
    // The histories went with the unloaded plug-in.
    updateUndoRedoButtons();
    isLoading = false;
}

Array<PluginDescription> MainComponent::randomPickCandidates (const PluginScanDatabase& database)
{
    Array<PluginDescription> candidates;

    // Instruments, disabled entries and entries for this plug-in's own class are left out, so a
    // random pick never loads an instrument or this plug-in itself.
    for (const auto& type : database.knownList.getTypes())
        if (! type.isInstrument && ! database.isDisabled (type) && ! describesOwnPluginClass (type))
            candidates.add (type);

    return candidates;
}

void MainComponent::loadRandomEffect()
{
    // Another instance may have scanned or switched plug-ins since this one last looked.
    scanDatabase.refresh();
    const auto candidates = randomPickCandidates (scanDatabase);

    if (candidates.isEmpty())
    {
        statusLabel.setText ("No FX plugins found in library", dontSendNotification);
        return;
    }

    Random random;
    // nextInt (size) lies in 0 .. size - 1, so each candidate is equally likely.
    loadPlugin (candidates.getReference (random.nextInt (candidates.size())));
}

void MainComponent::openPluginBrowser()
{
    // The library as another instance may have left it; a browser that exists already lists it
    // again, unless its own scan is filling the list.
    scanDatabase.refresh();

    // A scan in progress is left to fill the list itself.
    if (browserWindow != nullptr && ! browserWindow->content->isScanning())
        browserWindow->content->refreshList();

    if (browserWindow == nullptr)
    {
        // The callback holds a SafePointer, so a choice made after the editor is gone loads
        // nothing.
        browserWindow = std::make_unique<PluginBrowserWindow> (
            scanDatabase,
            [safeThis = SafePointer<MainComponent> (this)] (PluginDescription chosen)
            {
                if (safeThis != nullptr)
                    safeThis->loadPlugin (chosen);
            });
    }

    // Shown before the first scan's question, so the question never hides behind the window.
    browserWindow->setAlwaysOnTop (true);
    browserWindow->setVisible (true);
    browserWindow->toFront (true);

    // An empty library starts a scan as soon as the window shows.
    if (scanDatabase.isKnownListEmpty())
        browserWindow->content->startScan();
}

void MainComponent::mutateParameters()
{
    auto* instance = pluginSlot->instance.get();

    if (instance == nullptr)
        return;

    // The engine gets the locks shown at this moment before it mutates; n is the count it reports.
    mutationEngine->lockedIndices = lockList.getLockedIndices();
    const auto n = mutationEngine->mutate (instance);
    statusLabel.setText ("Mutated " + String (n) + " parameters", dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::undoMutation()
{
    auto* instance = pluginSlot->instance.get();

    // A missing instance or an empty history leaves status and buttons untouched.
    if (instance == nullptr || mutationEngine->undoStack.empty())
        return;

    mutationEngine->undo (instance);
    // The count shown is the number of steps left after this undo.
    statusLabel.setText ("Undo applied (" + String ((int) mutationEngine->undoStack.size()) + " remaining)", dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::redoMutation()
{
    auto* instance = pluginSlot->instance.get();

    if (instance == nullptr || mutationEngine->redoStack.empty())
        return;

    mutationEngine->redo (instance);
    statusLabel.setText ("Redo applied (" + String ((int) mutationEngine->redoStack.size()) + " remaining)", dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::randomizeParameterSet (const StringArray& keywords)
{
    auto* instance = pluginSlot->instance.get();

    if (instance == nullptr)
        return;

    mutationEngine->lockedIndices = lockList.getLockedIndices();
    const auto n = mutationEngine->mutateMatching (instance, keywords);
    statusLabel.setText ("Randomized " + String (n) + " parameters", dontSendNotification);
    updateUndoRedoButtons();
}

void MainComponent::refreshParameters()
{
    auto* instance = pluginSlot->instance.get();

    if (instance == nullptr)
        return;

    // Locks are kept by parameter index across the rebuild and set back in ascending order.
    const auto kept = lockList.getLockedIndices();
    rebuildLockList (instance);
    lockList.setLockedIndices (ascending (kept));
    statusLabel.setText ("Parameters refreshed", dontSendNotification);
}

void MainComponent::updateUndoRedoButtons()
{
    // The count drives both the number drawn on the button and whether it is enabled.
    undoButton.stepCount = (int) mutationEngine->undoStack.size();
    undoButton.setEnabled (undoButton.stepCount > 0);
    undoButton.repaint();
    redoButton.stepCount = (int) mutationEngine->redoStack.size();
    redoButton.setEnabled (redoButton.stepCount > 0);
    redoButton.repaint();
}

void MainComponent::removeHostedEditor()
{
    if (hostedEditor != nullptr)
    {
        removeChildComponent (hostedEditor.get());
        hostedEditor.reset();
    }

    // Zero sizes make layout and content size treat the editor as absent, so the window returns to
    // 960 x 540.
    hostedEditorWidth = 0;
    hostedEditorHeight = 0;
}

void MainComponent::embedHostedEditor()
{
    removeHostedEditor();
    hostedEditorError.clear();
    // The slot fills hostedEditorError when it cannot create an editor.
    auto editor = pluginSlot->createEditor (hostedEditorError);

    if (editor == nullptr)
    {
        // Silent only when an editor of the instance is still open elsewhere.
        if (pluginSlot->instance != nullptr && hostedEditorError.isEmpty())
            hostedEditorError = "Could not open the plugin's editor";

        // The previous editor has gone all the same: the window returns to the empty size.
        updateContentSize();
        resized();
        return;
    }

    hostedEditor = std::move (editor);
    addAndMakeVisible (*hostedEditor);
    // The editor's own size becomes the size the layout and the window size follow.
    hostedEditorWidth = hostedEditor->getWidth();
    hostedEditorHeight = hostedEditor->getHeight();
    updateContentSize();
    resized();
}

void MainComponent::showLoadedStatus (const String& loadedText)
{
    // An editor error replaces the loaded text, so a failure to open the editor is visible.
    statusLabel.setText (hostedEditorError.isEmpty() ? loadedText : "Error: " + hostedEditorError, dontSendNotification);
}

void MainComponent::pushStateToProcessor()
{
    // Off the message thread, only under the message manager's lock; otherwise the processor
    // keeps the values pushed last.
    if (! messageThreadIsOurs())
        return;

    // Intensity and locks go first; then the theme is adopted so the colour saved is the one in
    // the shared look-and-feel.
    pushIntensity();
    pushLocks();
    adoptThemeIfChangedElsewhere();
    // Stored as ARGB in an int; refreshFromProcessor treats 0 as no saved colour.
    processor.backgroundColour = (int) customColour.getARGB();
    processor.editorWidth = getWidth();
    processor.editorHeight = getHeight();
}

void MainComponent::pushIntensity()
{
    // The dragger runs 0..100: a value of 37.5 becomes 0.375, and anything outside is clamped to 0
    // or 1.
    mutationEngine->intensity = jlimit (0.0f, 1.0f, (float) (intensityDragger.value / 100.0));
    // Marks the intensity as chosen, so a later editor takes the engine's value rather than its
    // dragger's.
    mutationEngine->intensityChosen = true;
}

void MainComponent::pushLocks()
{
    // Rows built for an instance that has gone since carry no locks of the current one.
    if (lockListGeneration != 0 && pluginSlot->instance != nullptr && lockListGeneration == pluginSlot->instanceGeneration)
        mutationEngine->lockedIndices = lockList.getLockedIndices();
}

void MainComponent::showNoPlugin()
{
    removeHostedEditor();
    // Rebuilding with nullptr also sets the lock generation to 0.
    rebuildLockList (nullptr);
    statusLabel.setText ("NO PLUGIN LOADED", dontSendNotification);
    dieButton.setEnabled (false);
    updateContentSize();
    resized();
}

void MainComponent::refreshFromProcessor()
{
    // Engine intensity 0.42 shows as 42 on the dragger; values outside 0..1 are clamped.
    const auto v = jlimit (0.0, 100.0, (double) mutationEngine->intensity * 100.0);

    // Repaints only when the value actually changed.
    if (v != intensityDragger.value)
    {
        intensityDragger.value = v;
        intensityDragger.repaint();
    }

    // The window is opaque: a restored colour fills it without its alpha.
    if (processor.backgroundColour != 0)
        setThemeColour (Colour ((uint32) processor.backgroundColour).withAlpha (1.0f));

    auto* instance = pluginSlot->instance.get();

    if (instance == nullptr)
    {
        // Clears the editor and locks and sizes the window for no plug-in.
        showNoPlugin();
        updateUndoRedoButtons();
        repaint();
        return;
    }

    pluginName = instance->getName();
    const auto description = instance->getPluginDescription();
    pluginFile = description.fileOrIdentifier;
    manufacturerName = description.manufacturerName;

    rebuildLockList (instance);
    // The engine's locks are applied after the rebuild, which would otherwise leave the rows
    // without them.
    lockList.setLockedIndices (ascending (mutationEngine->lockedIndices));
    // A new hosted editor is created for the instance the slot already holds.
    embedHostedEditor();
    showLoadedStatus ("Loaded: " + pluginName);

    dieButton.setEnabled (true);
    saveNewButton.setEnabled (true);
    lockList.refreshButton.setEnabled (true);
    updateUndoRedoButtons();
    repaint();
}
