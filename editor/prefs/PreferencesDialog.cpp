/*
 * Builds and runs the plug-in's preferences window. open() puts a SettingsPanel inside
 * PreferencesTabs inside a PreferencesWindow. It attaches a PrefsDialogCloser, which deletes the
 * window on a later loop turn once it is hidden, and registers a global PrefsMouseWatcher, which
 * hides it on a press elsewhere in the plug-in. Colours applied in the panel reach
 * applyThemeColour through onThemeChanged; it switches the shared MonoLookAndFeel to the custom
 * theme and re-themes the owner. The pipette instead hides the window and posts a screen pick,
 * whose non-zero result takes the same path.
 */
#include "editor/prefs/PreferencesDialog.h"

#include "editor/prefs/ColourPicker.h"

#include <mutex>

using namespace juce;

namespace
{
// Both letter cases are accepted, both by the entry's input restriction and by the paste check.
const String hexDigits ("0123456789ABCDEFabcdef");

// A typed or pasted colour code, trimmed and without one leading "#".
String stripColourCode (const String& text)
{
    const auto trimmed = text.trim();
    // Only one "#" is removed, so "##2A1742" keeps a "#", has 7 characters and fails the
    // six-character checks below.
    return trimmed.startsWithChar ('#') ? trimmed.substring (1) : trimmed;
}

// The caller has already checked for six characters; alpha is forced to 0xFF, so "2A1742" gives
// 0xFF2A1742.
Colour opaqueFromHex (const String& sixDigits)
{
    return Colour (0xFF000000u | (uint32) sixDigits.getHexValue32());
}

Colour themeBackground() { return MonoLookAndFeel::getInstance().getThemeBackgroundColour(); }

// Owns the tab bar's look-and-feel; it goes at framework shutdown with the main look-and-feel.
struct PrefsTabLookAndFeelHolder : public DeletedAtShutdown
{
    ~PrefsTabLookAndFeelHolder() override;
    PrefsTabLookAndFeel lookAndFeel;
};

// Guards prefsTabHolder between getInstance and the holder's destructor.
std::mutex prefsTabLock;
PrefsTabLookAndFeelHolder* prefsTabHolder = nullptr;

// Clearing the pointer at shutdown makes a later getInstance build a new holder instead of
// returning a deleted one.
PrefsTabLookAndFeelHolder::~PrefsTabLookAndFeelHolder()
{
    const std::lock_guard<std::mutex> lock (prefsTabLock);
    prefsTabHolder = nullptr;
}
} // namespace

//==============================================================================
PrefsTabLookAndFeel& PrefsTabLookAndFeel::getInstance()
{
    const std::lock_guard<std::mutex> lock (prefsTabLock);

    // Built on first use; as a DeletedAtShutdown it is deleted with the framework.
    if (prefsTabHolder == nullptr)
        prefsTabHolder = new PrefsTabLookAndFeelHolder();

    return prefsTabHolder->lookAndFeel;
}

// The single tab fills the bar: a 540-pixel bar with one tab gives 540. Before the bar has a width
// it answers 120, and jmax keeps a bar with no tabs from dividing by zero.
int PrefsTabLookAndFeel::getTabButtonBestWidth (TabBarButton& button, int)
{
    auto& bar = button.getTabbedButtonBar();

    if (bar.getWidth() < 1)
        return 120;

    return bar.getWidth() / jmax (1, bar.getNumTabs());
}

Font PrefsTabLookAndFeel::getTabButtonFont (TabBarButton&, float)
{
    return makeFont (12.0f, "Bold");
}

PreferencesTabs::PreferencesTabs (TabbedButtonBar::Orientation orientation) : TabbedComponent (orientation) {}

// Detaches the bar and the component from the shared tab look-and-feel that open() gave them,
// before they go.
PreferencesTabs::~PreferencesTabs()
{
    getTabbedButtonBar().setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
PipetteButton::PipetteButton() : Button ("PipetteButton") {}

// The eyedropper is drawn in a square of side s, centred in the bounds inset by 4.5. A 26 x 28
// layout cell inset to 24 x 24 gives a 15 x 15 area and s = 15, so the body's half-width is about
// 1.1 pixels.
void PipetteButton::paintButton (Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.5f);
    const auto widget = MonoLookAndFeel::getInstance().getWidgetColour();
    g.setColour (down ? widget.darker (0.18f) : highlighted ? widget.brighter (0.12f) : widget.darker (0.04f));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (Colours::white.withAlpha (0.13f));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 0.8f);

    // Disabled 0.28, hovered 1.0, otherwise 0.82; the glyph, shine and drop all scale with it.
    const auto alpha = ! isEnabled() ? 0.28f : highlighted ? 1.0f : 0.82f;
    const auto area = getLocalBounds().toFloat().reduced (4.5f);
    const auto s = jmin (area.getWidth(), area.getHeight());
    const Point<float> origin (area.getCentreX() - s / 2, area.getCentreY() - s / 2);

    const auto top = origin + Point<float> (0.76f * s, 0.18f * s);
    const auto bottom = origin + Point<float> (0.18f * s, 0.78f * s);
    const auto axis = bottom - top;
    // Unit vector from the bulb end (upper right) to the body's lower-left end; across is its
    // perpendicular, used to give the body its width.
    const auto along = axis / axis.getDistanceFromOrigin();
    const Point<float> across (-along.y, along.x);
    const auto halfWidth = 0.075f * s;
    // The tip lies 0.1 s beyond the body's end, along the same axis.
    const auto tip = bottom + along * (0.1f * s);
    const Colour glyph (0xFF5DCDE0);

    Path shape;
    shape.startNewSubPath (top + across * halfWidth);
    shape.lineTo (bottom + across * halfWidth);
    shape.lineTo (tip);
    shape.lineTo (bottom - across * halfWidth);
    shape.lineTo (top - across * halfWidth);
    shape.closeSubPath();
    const auto bulb = 1.55f * halfWidth;
    shape.addEllipse (top.x - bulb, top.y - bulb, bulb * 2, bulb * 2);
    g.setColour (glyph.withAlpha (alpha));
    g.fillPath (shape);

    const auto shine = across * (0.35f * halfWidth);
    g.setColour (Colours::white.withAlpha (0.35f * alpha));
    g.drawLine (Line<float> (top + shine, bottom + shine), 0.9f);

    const auto drop = 0.076f * s;
    g.setColour (glyph.withAlpha (0.9f * alpha));
    g.fillEllipse (tip.x - drop / 2, tip.y - drop / 2, drop, drop);
}

void SettingsPanelContent::paint (Graphics& g)
{
    if (onPaint)
        onPaint (g);
}

//==============================================================================
SettingsPanel::SettingsPanel()
{
    auto& lnf = MonoLookAndFeel::getInstance();
    // Starts from the look-and-feel's custom colour, whatever theme mode is active.
    currentColour = lnf.customColour;

    // The viewport does not own the content, which is a member of this panel.
    viewport.setViewedComponent (&content, false);
    // Vertical scroll bar only.
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    colourLabel.setText ("Background Color:", dontSendNotification);

    swatchButton.setTooltip ("Choose background color");
    swatchButton.onClick = [this] { openColourSelector(); };

    hexEditor.setMultiLine (false);
    // Seven characters fit a "#" and six digits.
    hexEditor.setInputRestrictions (7, "#" + hexDigits);
    hexEditor.setFont (lnf.makeFont (12.0f));
    // Escape closes the dialog even from the text entry.
    hexEditor.setEscapeAndReturnKeysConsumed (false);
    // Marks a typed edit so that the focus-loss handler below applies it.
    hexEditor.onTextChange = [this] { hexEdited = true; };
    hexEditor.onReturnKey = [this] { applyHexText(); };
    // The focus-loss call is posted and also follows every hide of the dialog: only an edit
    // is applied, so hiding never turns a light or dark theme into a custom one.
    hexEditor.onFocusLost = [this] { if (hexEdited) applyHexText(); };

    pasteButton.setTooltip ("Paste hex color from clipboard and apply immediately");
    pasteButton.onClick = [this] { pasteFromClipboard(); };

    pipetteButton.setTooltip ("Pick any color from the screen - click to activate the eyedropper, then click anywhere");
    // Set by PreferencesDialog; without it the button does nothing.
    pipetteButton.onClick = [this] { if (onPickFromScreen) onPickFromScreen(); };

    resetButton.setTooltip ("Reset background color to the default");
    // Reported through applyColour like any other colour, so a reset also switches to the custom
    // theme.
    resetButton.onClick = [this] { applyColour (Colour (defaultColour)); };

    for (auto* c : std::initializer_list<Component*> { &colourLabel, &swatchButton, &hexEditor, &pasteButton,
                                                       &pipetteButton, &resetButton })
        content.addAndMakeVisible (c);

    // Draws the separator 8 pixels below the swatch, across the content less 8 pixels on each
    // side.
    content.onPaint = [this] (Graphics& g)
    {
        g.setColour (Colours::white.withAlpha (0.08f));
        const auto y = (float) (swatchButton.getBottom() + 8);
        g.drawLine (8.0f, y, (float) content.getWidth() - 8.0f, y);
    };

    // The swatch and the entry show the colour without reporting it.
    hexEditor.setText (toHexCode (currentColour), false);
    // Both colour ids are set, so the swatch shows the colour whether or not it is toggled on.
    swatchButton.setColour (TextButton::buttonColourId, currentColour);
    swatchButton.setColour (TextButton::buttonOnColourId, currentColour);

    // Matches the height that open() gives the tab content below its 30-pixel bar.
    setSize (540, 300);
}

SettingsPanel::~SettingsPanel()
{
    // The selector's call-out outlives the panel (the host may close the editor with it open):
    // detach from it and close it.
    if (selector != nullptr && colourListener != nullptr)
        selector->removeChangeListener (colourListener.get());

    if (selectorBox != nullptr)
        selectorBox->dismiss();

    // Destroyed only after it has been removed from the selector, which may outlive the panel.
    colourListener.reset();
}

void SettingsPanel::paint (Graphics& g)
{
    g.fillAll (themeBackground());
}

void SettingsPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    // The content's height is fixed and its width follows the viewport's visible width, so only a
    // narrow panel scrolls.
    content.setSize (viewport.getMaximumVisibleWidth(), 56);
    layoutRow();
}

void SettingsPanel::layoutRow()
{
    // Each control sits after a 16-pixel gap below the top inset.
    auto area = content.getLocalBounds().reduced (10, 8);
    area.removeFromTop (16);
    auto row = area.removeFromTop (28);
    // The placed widths and gaps add up to 366, so the row is centred. A 540-wide content, inset
    // to 520, leaves (520 - 366) / 2 = 77 pixels on the left.
    row.removeFromLeft (jmax (0, (row.getWidth() - 366) / 2));

    const auto place = [&row] (Component& c, int width, int insetX, int insetY)
    {
        c.setBounds (row.removeFromLeft (width).reduced (insetX, insetY));
    };

    place (colourLabel, 130, 0, 4);
    place (swatchButton, 26, 1, 2);
    row.removeFromLeft (4);
    place (hexEditor, 72, 0, 4);
    row.removeFromLeft (4);
    place (pasteButton, 48, 0, 4);
    row.removeFromLeft (4);
    place (pipetteButton, 26, 1, 2);
    row.removeFromLeft (4);
    place (resetButton, 48, 0, 4);

    // Repaints so the separator follows the swatch's new bottom.
    content.repaint();
}

void SettingsPanel::applyColour (Colour colour)
{
    // Alpha is forced to opaque, so every reported colour is 0xFFRRGGBB.
    currentColour = colour.withAlpha ((uint8) 0xFF);
    // Setting the text without a change message leaves onTextChange silent; hexEdited is then
    // cleared, so a later focus loss does not apply the same colour again.
    hexEditor.setText (toHexCode (currentColour), false);
    hexEdited = false;
    swatchButton.setColour (TextButton::buttonColourId, currentColour);
    swatchButton.setColour (TextButton::buttonOnColourId, currentColour);
    content.repaint();

    // Always reported as the custom theme mode.
    if (onThemeChanged)
        onThemeChanged (MonoLookAndFeel::ThemeMode::custom, currentColour);
}

void SettingsPanel::applyHexText()
{
    const auto code = stripColourCode (hexEditor.getText());
    // Cleared before the check, so a rejected entry is not tried again on focus loss.
    hexEdited = false;

    // getHexValue32 skips characters that are not digits, such as a second "#".
    if (code.length() == 6)
        applyColour (opaqueFromHex (code));
    else
        hexEditor.setText (toHexCode (currentColour), false);
}

void SettingsPanel::pasteFromClipboard()
{
    const auto code = stripColourCode (SystemClipboard::getTextFromClipboard());

    // Unlike typed text, clipboard text must be exactly six hex digits after trimming and one "#".
    // Anything else is ignored, and the entry is left as it was.
    if (code.length() == 6 && code.containsOnly (hexDigits))
        applyColour (opaqueFromHex (code));
}

void SettingsPanel::openColourSelector()
{
    // A fresh selector each time; the call-out takes ownership of it.
    auto colourSelector = std::make_unique<ColourSelector> (ColourSelector::showColourAtTop
                                                                | ColourSelector::showSliders
                                                                | ColourSelector::showColourspace,
                                                            4, 7);
    // Set without a notification, so opening the selector applies nothing.
    colourSelector->setCurrentColour (currentColour, dontSendNotification);
    colourSelector->setSize (300, 280);

    // Detaches the listener from a selector still open from an earlier call before that listener
    // is replaced.
    if (selector != nullptr && colourListener != nullptr)
        selector->removeChangeListener (colourListener.get());

    colourListener = std::make_unique<ColorChangeListener>();
    // The SafePointer is null once the call-out has deleted the selector, so late changes are
    // dropped.
    colourListener->onChange = [this]
    {
        if (selector != nullptr)
            applyColour (selector->getCurrentColour());
    };
    colourSelector->addChangeListener (colourListener.get());
    selector = colourSelector.get();

    // Anchored to the swatch's screen bounds, with no parent component, so the call-out is a
    // desktop window.
    auto& box = CallOutBox::launchAsynchronously (std::move (colourSelector), swatchButton.getScreenBounds(), nullptr);
    // A press outside only closes the selector; it does not go on to close the dialog too.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    selectorBox = &box;
}

//==============================================================================
namespace
{
// A dialog window that no window manager activates (override-redirect on X11): opening it
// leaves the keyboard with the host, and a press in it takes the keys.
class PreferencesWindow : public DialogWindow
{
public:
    explicit PreferencesWindow (LaunchOptions& options)
        : DialogWindow (options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton, true)
    {
        // The window takes ownership of the content released from the options.
        setContentOwned (options.content.release(), true);
        // A null component centres the window on the screen.
        centreAroundComponent (nullptr, getWidth(), getHeight());
        setResizable (options.resizable, options.useBottomRightCornerResizer);
        setUsingNativeTitleBar (options.useNativeTitleBar);
        // The base made its window before this class's style applied.
        addToDesktop();
        // The window gains the X input focus only with the press that takes it; wanting the
        // keys itself, it would take them from the control pressed.
        setWantsKeyboardFocus (false);
    }

    // The base style plus the temporary-window flag; the addToDesktop call in the constructor
    // makes it take effect.
    int getDesktopWindowStyleFlags() const override
    {
        return DialogWindow::getDesktopWindowStyleFlags() | ComponentPeer::windowIsTemporary;
    }

    // Only hides the window; PrefsDialogCloser sees the hide and deletes it.
    void closeButtonPressed() override { setVisible (false); }
};
} // namespace

// Closes the dialog on a press on any other component of the plug-in.
class PreferencesDialog::PrefsMouseWatcher : public MouseListener
{
public:
    explicit PrefsMouseWatcher (PreferencesDialog& o) : owner (o) {}

    void mouseDown (const MouseEvent& e) override
    {
        auto* dialog = owner.prefsDialog.getComponent();

        // The dialog is gone, so the watcher unregisters itself.
        if (dialog == nullptr)
        {
            Desktop::getInstance().removeGlobalMouseListener (this);
            return;
        }

        // A modal component above the dialog (the colour selector's call-out) has the press.
        auto& modal = *ModalComponentManager::getInstance();
        if (modal.getNumModalComponents() > 0 && modal.getModalComponent (0) != dialog)
            return;

        // True when the pressed component is the parent itself or lies inside it.
        const auto isWithin = [c = e.eventComponent] (Component* parent)
        {
            return parent != nullptr && (c == parent || parent->isParentOf (c));
        };

        // The cog brings an open dialog to the front instead of closing it.
        if (isWithin (dialog) || isWithin (owner.opener.getComponent()))
            return;

        // Unregistered before posting, so further presses do not post more closes.
        Desktop::getInstance().removeGlobalMouseListener (this);
        // The close runs on a later loop turn, and the SafePointer covers a dialog deleted before
        // then.
        MessageManager::callAsync ([d = Component::SafePointer<DialogWindow> (dialog)]
        {
            if (d != nullptr)
                d->closeButtonPressed();
        });
    }

private:
    PreferencesDialog& owner;
};

// Deletes the dialog (and with it the watcher) on a later loop turn once it is hidden.
class PreferencesDialog::PrefsDialogCloser : public ComponentListener
{
public:
    explicit PrefsDialogCloser (PreferencesDialog& o) : owner (o) {}

    void componentVisibilityChanged (Component& component) override
    {
        // Showing the dialog is ignored; only a hide schedules its deletion.
        if (component.isVisible())
            return;

        // Detached at once, so a second hide before the posted call runs does not post another.
        component.removeComponentListener (this);
        MessageManager::callAsync ([prefs = WeakReference<PreferencesDialog> (&owner),
                                    dialog = Component::SafePointer<Component> (&component),
                                    self = this]
        {
            // The weak reference makes the call do nothing once the PreferencesDialog is gone.
            if (prefs == nullptr)
                return;

            // Null when open() has already deleted this hidden dialog to replace it; the new
            // dialog is then left alone.
            if (dialog != nullptr)
            {
                // The watcher reads prefsDialog, so it is removed before the dialog is deleted.
                prefs->removeMouseWatcher();
                delete dialog.getComponent();
            }

            // The closer is reset only if open() has not installed a newer one since.
            if (prefs->prefsDialogCloser.get() == self)
                prefs->prefsDialogCloser.reset();
        });
    }

    // Detaches from a dialog deleted directly, as by open() or the destructor, so no callback
    // arrives for a dead component.
    void componentBeingDeleted (Component& component) override
    {
        component.removeComponentListener (this);
    }

private:
    PreferencesDialog& owner;
};

PreferencesDialog::PreferencesDialog (Component& o) : owner (o) {}

PreferencesDialog::~PreferencesDialog()
{
    // The global watcher holds a reference to this object, so it goes first.
    removeMouseWatcher();

    if (auto* dialog = prefsDialog.getComponent())
        delete dialog;

    prefsDialogCloser.reset();
}

// Walks window content, then tabs, then tab 0; null when no dialog exists or the content is not
// laid out that way.
SettingsPanel* PreferencesDialog::getPanel() const
{
    if (auto* dialog = prefsDialog.getComponent())
        if (auto* tabs = dynamic_cast<TabbedComponent*> (dialog->getContentComponent()))
            return dynamic_cast<SettingsPanel*> (tabs->getTabContentComponent (0));

    return nullptr;
}

// Unregistered before it is deleted, so the desktop keeps no listener that has been destroyed.
void PreferencesDialog::removeMouseWatcher()
{
    if (prefsMouseWatcher != nullptr)
    {
        Desktop::getInstance().removeGlobalMouseListener (prefsMouseWatcher.get());
        prefsMouseWatcher.reset();
    }
}

void PreferencesDialog::open (Component* openerComponent)
{
    // Stored even when the dialog is already open, so the watcher ignores presses on the latest
    // opener.
    opener = openerComponent;

    if (auto* dialog = prefsDialog.getComponent())
    {
        // A visible dialog is only raised, not rebuilt.
        if (dialog->isVisible())
        {
            dialog->toFront (false);
            return;
        }

        // Hidden and about to be deleted by its closer: replace it now.
        removeMouseWatcher();
        delete dialog;
    }

    auto panel = std::make_unique<SettingsPanel>();
    // The reported theme mode is ignored: applyThemeColour always sets the custom theme.
    panel->onThemeChanged = [this] (MonoLookAndFeel::ThemeMode, Colour colour) { applyThemeColour (colour); };
    panel->onPickFromScreen = [this] { pickFromScreen(); };

    const auto background = themeBackground();

    DialogWindow::LaunchOptions options;
    options.dialogTitle = "Preferences";
    options.dialogBackgroundColour = background;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    auto& tabLookAndFeel = PrefsTabLookAndFeel::getInstance();
    auto tabs = std::make_unique<PreferencesTabs> (TabbedButtonBar::TabsAtTop);
    tabs->setLookAndFeel (&tabLookAndFeel);
    tabs->getTabbedButtonBar().setLookAndFeel (&tabLookAndFeel);
    tabs->setTabBarDepth (30);
    tabs->setOutline (0);
    tabs->setColour (TabbedComponent::backgroundColourId, background);
    // The tabs own the panel and delete it when no longer needed.
    tabs->addTab ("SETTINGS", background, panel.release(), true);
    tabs->setCurrentTabIndex (0);
    // 30 + 300 = 330 pixels high, the bar above the panel's 300, at the panel's width of 540.
    tabs->setSize (540, tabs->getTabBarDepth() + 300);
    options.content.setOwned (tabs.release());

    // At most one watcher from this object is ever registered.
    removeMouseWatcher();

    auto* dialog = new PreferencesWindow (options);
    dialog->setLookAndFeel (&MonoLookAndFeel::getInstance());
    dialog->setAlwaysOnTop (true);
    // The closer is attached before the window is shown; showing it triggers the closer, which
    // ignores a visible component.
    prefsDialogCloser = std::make_unique<PrefsDialogCloser> (*this);
    dialog->addComponentListener (prefsDialogCloser.get());
    dialog->setVisible (true);
    dialog->toFront (false);
    prefsDialog = dialog;

    // Registered last, once prefsDialog is set, because its press handler reads prefsDialog.
    prefsMouseWatcher = std::make_unique<PrefsMouseWatcher> (*this);
    Desktop::getInstance().addGlobalMouseListener (prefsMouseWatcher.get());
}

void PreferencesDialog::applyThemeColour (Colour colour)
{
    auto& lnf = MonoLookAndFeel::getInstance();
    // Alpha is forced to opaque to match the colours the panel reports.
    lnf.themeMode = MonoLookAndFeel::ThemeMode::custom;
    lnf.customColour = colour.withAlpha ((uint8) 0xFF);
    lnf.applyTheme();

    // Clearing and then setting the same look-and-feel forces the owner and its children to be
    // told of the change, which setting the same pointer again would not.
    owner.setLookAndFeel (nullptr);
    owner.setLookAndFeel (&lnf);
    owner.repaint();

    // The owner may sit inside a larger top-level window, which is repainted too.
    if (auto* top = owner.getTopLevelComponent())
        top->repaint();

    if (auto* dialog = prefsDialog.getComponent())
    {
        dialog->setBackgroundColour (lnf.getThemeBackgroundColour());
        dialog->repaint();
    }

    if (onColourApplied)
        onColourApplied();
}

void PreferencesDialog::pickFromScreen()
{
    auto* dialog = prefsDialog.getComponent();

    // Stops the watcher from handling presses while the dialog closes below.
    if (dialog != nullptr && prefsMouseWatcher != nullptr)
        Desktop::getInstance().removeGlobalMouseListener (prefsMouseWatcher.get());

    // Posted first, so the dialog is hidden, and then deleted by its closer, before the pick
    // starts.
    MessageManager::callAsync ([d = Component::SafePointer<DialogWindow> (dialog)]
    {
        if (d != nullptr)
            d->closeButtonPressed();
    });

    // Both guards drop the pick if the PreferencesDialog or its owner is gone by the time the call
    // runs.
    MessageManager::callAsync ([prefs = WeakReference<PreferencesDialog> (this),
                                requester = Component::SafePointer<Component> (&owner)]
    {
        if (prefs == nullptr || requester == nullptr)
            return;

        // Ends silently if the editor goes first; 0 is a cancelled pick.
        startScreenColourPick ([prefs] (std::uint32_t result)
        {
            // A zero result, meaning no colour, leaves the theme unchanged.
            if (prefs != nullptr && result != 0)
                prefs->applyThemeColour (Colour (result));
        },
        requester.getComponent());
    });
}
