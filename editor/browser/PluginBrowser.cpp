/*
 * Shows the plug-ins of a scan database as a filtered, sorted list in a window of its own, and
 * runs the scans that fill that database. refreshList is the one path from data to screen: it
 * takes the database's known list, keeps effects of the switched-on formats that match the search
 * text, sorts them by the header's column and direction into rows, and the list box asks
 * refreshComponentForRow to show each one. A scan is begun by startScan (after a one-time drive
 * permission), runs on a thread, is polled every 100 ms by timerCallback through a shared state,
 * and is closed by finishScan. The switches and the sort are kept in an XML file beside the
 * library, read once at construction and written on each change.
 */
#include "editor/browser/PluginBrowser.h"

#include "editor/MonoLookAndFeel.h"
#include "base/FileAccess.h"
#include "base/SafeXml.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

using namespace juce;

namespace
{
MonoLookAndFeel& look()
{
    return MonoLookAndFeel::getInstance();
}

Colour whiteAt (float alpha)
{
    return Colours::white.withAlpha (alpha);
}

// Cuts insets from a rectangle; a side that would go negative gives 0.
Rectangle<int> inset (Rectangle<int> r, int left, int top, int right, int bottom)
{
    return r.withTrimmedLeft (left).withTrimmedTop (top).withTrimmedRight (right).withTrimmedBottom (bottom);
}

Rectangle<int> inset (Rectangle<int> r, int horizontal, int vertical)
{
    // Example: inset of (0, 0, 100, 28) by 2 and 4 gives (2, 4, 96, 20).
    return inset (r, horizontal, vertical, horizontal, vertical);
}

juce::String plural (int count, const char* word)
{
    // plural (1, "plugin") gives "1 plugin"; 0 and every other count take the "s", as in "0
    // plugins".
    return juce::String (count) + " " + word + (count == 1 ? "" : "s");
}

// Whether the leading decimal integer of a text (white space, an optional minus, digits) is 1,
// for any number of digits.
bool leadingIntegerIsOne (const juce::String& text)
{
    // Leading zeros are skipped before the test, so "1", " 01" and "001x" give true while "10",
    // "0", "2" and an empty text give false; a leading minus is not skipped, so "-1" gives false.
    auto p = text.getCharPointer().findEndOfWhitespace();

    while (*p == '0')
        ++p;

    if (*p != '1')
        return false;

    ++p;
    return ! (*p >= '0' && *p <= '9');
}

// Column geometry shared by the header and the rows, for a component of width w.
constexpr int nameLeft = 8;
// Every column but the name is measured from the right edge. At w = 640 the name spans 8..324, the
// developer 328..468, the type badge 470..508, the format badge 512..554 and the enable switch the
// last 80 pixels; below w = 324 the name gets no width.
int nameWidth (int w)         { return jmax (0, w - 324); }
int developerLeft (int w)     { return w - 312; }
constexpr int developerWidth = 140;
int typeBadgeLeft (int w)     { return w - 170; }
int formatBadgeLeft (int w)   { return w - 128; }

// What tells one listed plug-in from another across refreshes of the list.
struct ListedPlugin
{
    juce::String format, file, name;
    int uid = 0;

    bool operator== (const ListedPlugin& other) const
    {
        // All four fields take part, so two plug-ins with the same name but different files or
        // formats stay distinct.
        return uid == other.uid && name == other.name && file == other.file && format == other.format;
    }
};

struct ListedPluginHash
{
    size_t operator() (const ListedPlugin& p) const noexcept
    {
        // Folds the uid and then the same three texts as operator== with a multiply-by-31 step, so
        // equal plug-ins always hash alike.
        size_t h = std::hash<int>() (p.uid);

        for (auto* text : { &p.format, &p.file, &p.name })
            h = h * 31 + (size_t) text->hash();

        return h;
    }
};

ListedPlugin listedPluginOf (const PluginDescription& d)
{
    return { d.pluginFormatName, d.fileOrIdentifier, d.name, d.uniqueId };
}

//==============================================================================
// The pill-shaped enable switch of a row.
class EnableToggleButton : public Button
{
public:
    EnableToggleButton() : Button ("Enable")
    {
        setButtonText ("Enable");
        // The state flips before onClick runs, so the row's callback reads the new state.
        setClickingTogglesState (true);
        // A click on the row or its switch leaves the keyboard focus with the list, so that
        // Return loads the selected row and the arrow keys move the selection.
        setWantsKeyboardFocus (false);
    }

    ~EnableToggleButton() override = default;

    void paintButton (Graphics& g, bool, bool) override
    {
        const bool on = getToggleState();
        look().drawPillSwitch (g, getWidth(), getHeight(), ! on, on ? "Enabled" : "Disabled");
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnableToggleButton)
};

//==============================================================================
// One place of the plug-in list: name, developer, type and format badges and the enable switch.
class PluginRowComponent : public Component
{
public:
    explicit PluginRowComponent (std::function<void (int, bool)> onEnableChangedIn)
        : onEnableChanged (std::move (onEnableChangedIn))
    {
        // Reports the row number refreshComponentForRow last set, as the list reuses row
        // components for other rows.
        enableButton.onClick = [this]
        {
            if (onEnableChanged)
                onEnableChanged (rowNumber, enableButton.getToggleState());
        };

        addAndMakeVisible (enableButton);
        // Clicks on the row itself belong to the list's row (selection, double-click).
        setInterceptsMouseClicks (false, true);
    }

    ~PluginRowComponent() override = default;

    void paint (Graphics& g) override
    {
        const int w = getWidth();
        const int h = getHeight();
        // A disabled plug-in draws every text and badge at 35 per cent of its alpha.
        const float a = enableButton.getToggleState() ? 1.0f : 0.35f;

        const auto background = look().getThemeBackgroundColour();
        // The selected row takes a contrasting shade; otherwise odd rows are darkened slightly so
        // rows alternate.
        g.fillAll (selected ? background.contrasting (0.15f)
                            : (rowNumber % 2 != 0 ? background.darker (0.04f) : background));

        g.setColour (whiteAt (0.88f * a));
        g.setFont (look().makeFont (12.5f));
        g.drawText (description.name, nameLeft, 0, nameWidth (w), h, Justification::centredLeft, true);

        g.setColour (whiteAt (0.5f * a));
        g.setFont (look().makeFont (10.5f));
        g.drawText (description.manufacturerName, developerLeft (w), 0, developerWidth, h, Justification::centredLeft, true);

        const float b = (selected ? 0.9f : 0.65f) * a;
        // Centres the 14-pixel badges vertically: with the list's row height of 24, y0 = 5.
        const int y0 = (h - 14) / 2;
        const auto badgeFont = look().makeFont (9.5f, "Bold");

        auto drawBadge = [&] (int x, int width, Colour fill, const juce::String& text)
        {
            const Rectangle<int> badge (x, y0, width, 14);
            g.setColour (fill.withAlpha (b));
            g.fillRoundedRectangle (badge.toFloat(), 3.0f);
            g.setColour (whiteAt (0.92f * a));
            g.setFont (badgeFont);
            g.drawText (text, badge, Justification::centred, false);
        };

        const bool instrument = description.isInstrument;
        drawBadge (typeBadgeLeft (w), 38, Colour (instrument ? 0xFF8855CC : 0xFF2299AA), instrument ? "INS" : "FX");

        const auto& format = description.pluginFormatName;
        // VST3 and AudioUnit each get their own fill; every other format, CLAP included, shares a
        // third. AudioUnit is labelled "AU", every other format by its own name.
        const Colour formatColour (format == "VST3" ? 0xFF3A7AFF : format == "AudioUnit" ? 0xFF3AAA55 : 0xFFAA6633);
        drawBadge (formatBadgeLeft (w), 42, formatColour, format == "AudioUnit" ? juce::String ("AU") : format);
    }

    void resized() override
    {
        const auto bounds = getLocalBounds();
        // The switch takes the rightmost 80 pixels less 2 at each side and 3 at top and bottom;
        // withLeft is clamped at 0 so a narrower row gives it the whole width.
        enableButton.setBounds (inset (bounds.withLeft (jmax (0, bounds.getRight() - 80)), 2, 3));
    }

    std::function<void (int, bool)> onEnableChanged;
    EnableToggleButton enableButton;
    // Set, with description and selected, by refreshComponentForRow each time the list shows this
    // component for a row.
    int rowNumber = 0;
    PluginDescription description;
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRowComponent)
};
} // namespace

//==============================================================================
ColHeaderBar::ColHeaderBar() = default;
ColHeaderBar::~ColHeaderBar() = default;

void ColHeaderBar::mouseUp (const MouseEvent& e)
{
    if (! isEnabled())
        return;

    // A release right of where the developer column starts picks column 1, anywhere else column 0.
    const int col = e.x >= developerLeft (getWidth()) ? 1 : 0;

    // A new column always starts ascending; a second click on the same column reverses it.
    if (col != sortColumn)
    {
        sortColumn = col;
        sortReverse = false;
    }
    else
    {
        sortReverse = ! sortReverse;
    }

    repaint();

    // The browser hangs refreshList and saveBrowserState here, so the new order is shown and kept.
    if (onSortChanged)
        onSortChanged();
}

void ColHeaderBar::paint (Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (whiteAt (0.05f));
    g.setFont (look().makeFont (10.5f, "Bold"));
    // The same width as nameWidth, but without its clamp at 0.
    drawHeaderCell (g, "Plugin", nameLeft, w - 324, sortColumn == 0);
    drawHeaderCell (g, "Developer", developerLeft (w), developerWidth, sortColumn == 1);

    g.setColour (whiteAt (0.1f));
    g.drawHorizontalLine (h - 1, 0.0f, (float) w);
}

void ColHeaderBar::drawHeaderCell (Graphics& g, const juce::String& text, int x, int width, bool active)
{
    const int h = getHeight();
    g.setColour (whiteAt (active ? 0.88f : 0.42f));
    // Keeps 14 pixels at the cell's right free for the sort arrow.
    g.drawText (text, x, 0, jmax (0, width - 14), h, Justification::centredLeft, true);

    if (! active)
        return;

    // The arrow sits 10 pixels in from the cell's right, 7 pixels wide; its tip points up while
    // ascending and down while reversed.
    const float ax = (float) (x + width - 10);
    const float cy = (float) h * 0.5f;
    const float s = 3.5f;
    const float tip = sortReverse ? cy + s : cy - s;
    const float base = sortReverse ? cy - s : cy + s;

    Path triangle;
    triangle.addTriangle (ax, tip, ax + s, base, ax - s, base);
    g.fillPath (triangle);
}

//==============================================================================
juce::String buildScanSummary (const ScanCounters& counters)
{
    // Example: 12 enumerated, 10 effects, 2 instruments, 1 empty, 0 failed gives "Scanned 12
    // plugins.", "10 effects available (10 fx, 2 instr)." and, after a blank line, "1 plugin could
    // not be scanned" with the log hint.
    const int n = counters.enumerated;
    const int e = counters.effects;
    const int k = counters.empty + counters.startFailed;

    juce::String text;
    text << "Scanned " << plural (n, "plugin") << ".\n";
    text << plural (e, "effect") << " available (" << e << " fx, " << counters.instruments << " instr).";

    if (k > 0)
        text << "\n\n" << plural (k, "plugin")
             << " could not be scanned (see scan_log.txt in the Vellmox app-support folder).";

    return text;
}

//==============================================================================
PluginBrowserContent::PluginBrowserContent (PluginScanDatabase* db)
    : database (db)
{
    // Every method dereferences the database with no further check.
    jassert (database != nullptr);

    formatsLabel.setText ("Formats:", dontSendNotification);
    formatsLabel.setFont (look().makeFont (11.0f, "Bold"));
    addAndMakeVisible (formatsLabel);

    // The three format switches start on; each click refilters the list and saves the state.
    const std::pair<ToggleButton*, const char*> formatSwitches[] = {
        { &vst3Toggle, "Show VST3 plugins / include VST3 in next scan" },
        { &auToggle, "Show Audio Unit plugins / include AU in next scan" },
        { &clapToggle, "Show CLAP plugins / include CLAP in next scan" },
    };

    for (auto& [toggle, tip] : formatSwitches)
    {
        toggle->setToggleState (true, dontSendNotification);
        toggle->setTooltip (tip);
        toggle->onClick = [this] { refreshList(); saveBrowserState(); };
        addAndMakeVisible (*toggle);
    }

    // The AU switch is kept hidden, given no bounds in resized, and starts off; a saved state can
    // still turn it on.
    auToggle.setVisible (false);
    auToggle.setToggleState (false, dontSendNotification);

    typeLabel.setText ("Type:", dontSendNotification);
    typeLabel.setFont (look().makeFont (11.0f, "Bold"));
    // The type switches are not added as children here; their states are only loaded and saved.
    instrumentsToggle.setToggleState (false, dontSendNotification);
    effectsToggle.setToggleState (true, dontSendNotification);

    scanButton.setTooltip ("Scan standard plugin folders for installed plugins. Run this the first time, or after installing new plugins.");
    scanButton.onClick = [this] { startScan(); };
    addAndMakeVisible (scanButton);

    searchBox.setTextToShowWhenEmpty ("Search by name or developer...", Colour (0xFF808080));
    searchBox.onTextChange = [this] { refreshList(); };
    searchBox.setTooltip ("Filter plugins by name or manufacturer");
    addAndMakeVisible (searchBox);

    header.onSortChanged = [this] { refreshList(); saveBrowserState(); };
    addAndMakeVisible (header);

    listBox.setModel (this);
    listBox.setMultipleSelectionEnabled (true);
    listBox.setRowHeight (24);
    listBox.setTooltip ("Double-click a plugin to load it, or select and click Load");
    addAndMakeVisible (listBox);

    countLabel.setFont (look().makeFont (11.0f));
    countLabel.setJustificationType (Justification::centredLeft);
    addAndMakeVisible (countLabel);

    loadButton.setTooltip ("Load the selected plugin into Vellmox");
    // getSelectedRow (0) is -1 with nothing selected, which chooseRow ignores.
    loadButton.onClick = [this] { chooseRow (listBox.getSelectedRow (0)); };
    addAndMakeVisible (loadButton);

    // The keys belong to the list and the search box: no switch or button takes them, and a
    // click on the header leaves them where they are.
    for (auto* c : std::initializer_list<Component*> { &vst3Toggle, &auToggle, &clapToggle, &scanButton,
                                                       &instrumentsToggle, &effectsToggle, &loadButton })
        c->setWantsKeyboardFocus (false);

    header.setMouseClickGrabsKeyboardFocus (false);

    setSize (640, 480);

    // Loaded before the first refreshList, so the first listing uses the saved switches and sort.
    loadBrowserState();

    // CLAP is forced off and hidden after the state is read, so a saved CLAP value does not take
    // effect.
    clapToggle.setToggleState (false, dontSendNotification);
    clapToggle.setVisible (false);

    refreshList();
}

PluginBrowserContent::~PluginBrowserContent()
{
    // The timer stops first, so timerCallback cannot start finishScan while the browser is being
    // torn down.
    stopTimer();
    closePermissionQuestion();

    if (scanThread != nullptr)
    {
        // A scan that is already done is kept as the timer would have kept it; any other is
        // cancelled (its scanner programs end within one cancel tick) and thrown away.
        const bool finished = scanState != nullptr && scanState->done.load();

        if (finished)
        {
            // Without the summary, finishScan saves and reloads the lists but touches no controls.
            finishScan (false);
        }
        else
        {
            scanThread.reset();
            database->abandonScan();
        }
    }

    scanState.reset();
    // The list is detached from this model before the rows it reads are destroyed.
    listBox.setModel (nullptr);
}

void PluginBrowserContent::paint (Graphics& g)
{
    g.fillAll (look().getThemeBackgroundColour().darker (0.04f));
}

void PluginBrowserContent::resized()
{
    // At the initial 640 by 480, the area is 620 by 464, and after the top row, search box,
    // header, gaps and the 34-pixel bottom bar the list keeps 344 pixels of height.
    auto area = inset (getLocalBounds(), 10, 8);

    auto top = area.removeFromTop (28);
    formatsLabel.setBounds (top.removeFromLeft (60));
    vst3Toggle.setBounds (inset (top.removeFromLeft (68), 2, 4));
    auToggle.setBounds (inset (top.removeFromLeft (52), 2, 4));
    scanButton.setBounds (inset (top.removeFromRight (90), 2, 2));

    area.removeFromTop (4);
    searchBox.setBounds (inset (area.removeFromTop (28), 0, 2));
    area.removeFromTop (3);
    header.setBounds (area.removeFromTop (22));
    area.removeFromTop (1);

    auto bottom = area.removeFromBottom (34);
    loadButton.setBounds (inset (bottom.removeFromRight (90), 2, 3));
    countLabel.setBounds (inset (bottom, 2, 6));

    listBox.setBounds (area);
}

//==============================================================================
int PluginBrowserContent::getNumRows()
{
    return rows.size();
}

// Empty, since every row is drawn by its PluginRowComponent.
void PluginBrowserContent::paintListBoxItem (int, Graphics&, int, int, bool)
{
}

Component* PluginBrowserContent::refreshComponentForRow (int rowNumber, bool isRowSelected, Component* existing)
{
    auto* row = dynamic_cast<PluginRowComponent*> (existing);

    // The list box may hand over nothing or a component of another kind; it is deleted and a row
    // component made, which the list box then owns.
    if (row == nullptr)
    {
        delete existing;
        row = new PluginRowComponent ([this] (int r, bool enabled) { setRowEnabled (r, enabled); });
    }

    // The list can ask for rows beyond the data; the component is handed back unchanged.
    if (! isPositiveAndBelow (rowNumber, rows.size()))
        return row;

    row->rowNumber = rowNumber;
    row->description = rows.getReference (rowNumber);
    row->selected = isRowSelected;
    // Set without notification, so the switch's onClick and setRowEnabled are not triggered.
    row->enableButton.setToggleState (! database->isDisabled (row->description), dontSendNotification);
    row->repaint();
    return row;
}

void PluginBrowserContent::listBoxItemDoubleClicked (int row, const MouseEvent&)
{
    chooseRow (row);
}

void PluginBrowserContent::returnKeyPressed (int lastRowSelected)
{
    chooseRow (lastRowSelected);
}

juce::String PluginBrowserContent::getTooltipForRow (int)
{
    // Every row shows the list's own tooltip.
    return listBox.getTooltip();
}

//==============================================================================
void PluginBrowserContent::startScan()
{
    // A second start while the scan thread runs is ignored.
    if (scanThread != nullptr && scanThread->isThreadRunning())
        return;

    if (! database->hasDriveAccess())
    {
        // One question at a time.
        if (permissionQuestion != nullptr && permissionQuestion->isCurrentlyModal())
        {
            permissionQuestion->toFront (true);
            return;
        }

        const auto options = MessageBoxOptions()
                                 .withIconType (MessageBoxIconType::QuestionIcon)
                                 .withTitle ("Allow Plugin Scan")
                                 .withMessage ("Vellmox needs to scan your plugin folders for VST3 and AU plugins.\n\n"
                                               "This is a one-time permission - Vellmox will remember your choice.")
                                 .withButton ("Allow & Scan")
                                 .withButton ("Cancel");

        // The answer can arrive after the browser has gone.
        SafePointer<PluginBrowserContent> self (this);

        // Result 1 is the first button, "Allow & Scan"; Cancel or any other close stops here. On
        // Allow, access is granted and startScan is called again, which now passes the access
        // check.
        AlertWindow::showAsync (options, [self] (int result)
        {
            if (self == nullptr)
                return;

            // Cleared before the answer is acted on, so a later startScan can ask again.
            self->permissionQuestion = nullptr;

            if (result != 1)
                return;

            self->database->grantDriveAccess();
            self->startScan();
        });

        // The box is made at once on this thread: keep it, to close it when the browser goes.
        if (auto* box = ModalComponentManager::getInstance()->getModalComponent (0))
            if (dynamic_cast<AlertWindow*> (box) != nullptr && box->getName() == "Allow Plugin Scan")
                permissionQuestion = box;

        return;
    }

    // The scan's formats follow the switches, except AU, which is never scanned.
    database->scanVst3 = vst3Toggle.getToggleState();
    database->scanAu = false;
    database->scanClap = clapToggle.getToggleState();
    database->clearCrashList();

    // A fresh state for each scan, shared with the thread: it writes progress, the current file
    // under the spin lock and done; the browser only reads them.
    scanState = std::make_shared<PluginScanState>();
    scanThread = std::make_unique<ScanThread> (*database, scanState);
    database->beginScan();

    // If the thread cannot start, the thread, the state and the database's scan are all undone and
    // the controls stay enabled.
    if (! scanThread->startThread (Thread::Priority::low))
    {
        scanThread.reset();
        scanState.reset();
        database->abandonScan();
        return;
    }

    setScanning (true);
    startTimer (100);
}

void PluginBrowserContent::timerCallback()
{
    if (scanState == nullptr)
    {
        stopTimer();
        return;
    }

    // Progress runs 0..1 and is shown in whole percent: 0.456 shows "Scanning 46%".
    const double progress = scanState->progress.load();
    juce::String file;

    {
        // The lock is held only to copy the file name.
        const SpinLock::ScopedLockType guard (scanState->lock);
        file = scanState->currentFile;
    }

    scanButton.setButtonText ("Scanning " + juce::String (roundToInt (progress * 100.0)) + "%");

    if (file.isNotEmpty())
        countLabel.setText (file, dontSendNotification);

    if (scanState->done.load())
        finishScan (true);
}

void PluginBrowserContent::finishScan (bool showSummary)
{
    // Stops polling before the thread and state are released, so no tick reads a freed state.
    stopTimer();

    // The thread has left its run once done is set: this returns at once.
    scanThread.reset();
    scanState.reset();

    // The known list is saved before the key sets are reloaded and the auto-disable rules applied
    // to them.
    database->saveKnownPlugins();
    // Another instance may have switched plug-ins since this one read the key sets.
    database->loadLists();
    database->applyAutoDisableRules();

    // Called from the destructor with false, it leaves the controls and the message box alone.
    if (! showSummary)
        return;

    // Re-enabling the controls also refreshes the list, so newly found plug-ins appear before the
    // summary.
    setScanning (false);
    AlertWindow::showMessageBoxAsync (MessageBoxIconType::NoIcon, "Scan Complete", buildScanSummary (database->lastScan));
}

void PluginBrowserContent::closePermissionQuestion()
{
    // The box is closed with result 0, which the answer callback handles as a refusal.
    if (auto* box = permissionQuestion.getComponent())
        box->exitModalState (0);

    permissionQuestion = nullptr;
}

//==============================================================================
void PluginBrowserContent::refreshList()
{
    // The selection belongs to the plug-ins, not to their row numbers: note it, and the one
    // selected last, before the rows change.
    std::unordered_set<ListedPlugin, ListedPluginHash> selectedPlugins;
    std::optional<ListedPlugin> lastSelected;
    const auto selection = listBox.getSelectedRows();

    for (int r = 0; r < selection.getNumRanges(); ++r)
    {
        // Clipped to the current rows, so a selection left from an earlier, longer list reads no
        // row past the end.
        const auto range = selection.getRange (r).getIntersectionWith ({ 0, rows.size() });

        for (int row = range.getStart(); row < range.getEnd(); ++row)
            selectedPlugins.insert (listedPluginOf (rows.getReference (row)));
    }

    const int lastRow = listBox.getLastRowSelected();

    // The last row noted by the list may since have been released; it counts only while still
    // selected.
    if (listBox.isRowSelected (lastRow) && isPositiveAndBelow (lastRow, rows.size()))
        lastSelected = listedPluginOf (rows.getReference (lastRow));

    listBox.deselectAllRows();
    rows.clearQuick();

    // The query is trimmed and lower-cased and must be found inside the lower-cased name or
    // developer; " Comp " matches a plug-in named "Bus Compressor".
    const auto query = searchBox.getText().trim().toLowerCase();
    const bool vst3 = vst3Toggle.getToggleState();
    const bool au = auToggle.getToggleState();
    const bool clap = clapToggle.getToggleState();

    for (auto& d : database->knownList.getTypes())
    {
        const auto& format = d.pluginFormatName;

        if (! ((vst3 && format == "VST3") || (au && format == "AudioUnit") || (clap && format == "CLAP")))
            continue;

        // Instruments are never listed, whatever the instruments switch says.
        if (d.isInstrument)
            continue;

        if (query.isNotEmpty() && ! d.name.toLowerCase().contains (query)
                               && ! d.manufacturerName.toLowerCase().contains (query))
            continue;

        rows.add (d);
    }

    const bool byDeveloper = header.sortColumn == 1;
    const bool reverse = header.sortReverse;

    // By developer the name breaks ties; reverse flips the whole order, ties included. Equal
    // entries give false either way round, as std::sort needs.
    std::sort (rows.begin(), rows.end(), [byDeveloper, reverse] (const PluginDescription& a, const PluginDescription& b)
    {
        int c = 0;

        if (byDeveloper)
            c = a.manufacturerName.compareIgnoreCase (b.manufacturerName);

        if (c == 0)
            c = a.name.compareIgnoreCase (b.name);

        return reverse ? c > 0 : c < 0;
    });

    countLabel.setText (plural (rows.size(), "plugin"), dontSendNotification);
    listBox.updateContent();

    // The same plug-ins again, wherever they are now; those no longer listed stay released.
    // The last one goes last, so that Return and Shift-click go on from it.
    if (! selectedPlugins.empty())
    {
        SparseSet<int> reselected;
        int newLastRow = -1;
        int runStart = -1;

        // The loop runs one past the last row so a run that reaches the end is closed. Example:
        // plug-ins A, B, C selected with C last, now at rows 2, 5 and 3: ranges 2..3 and 5..6 are
        // set, then row 3 is added last.
        for (int i = 0; i <= rows.size(); ++i)
        {
            bool take = false;

            if (i < rows.size())
            {
                const auto listed = listedPluginOf (rows.getReference (i));

                if (selectedPlugins.count (listed) != 0)
                {
                    if (newLastRow < 0 && lastSelected.has_value() && listed == *lastSelected)
                        newLastRow = i;
                    else
                        take = true;
                }
            }

            if (take && runStart < 0)
                runStart = i;

            if (! take && runStart >= 0)
            {
                reselected.addRange ({ runStart, i });
                runStart = -1;
            }
        }

        listBox.setSelectedRows (reselected, dontSendNotification);

        // Added without deselecting the others and without scrolling, which makes it the last
        // selected row.
        if (newLastRow >= 0)
            listBox.selectRow (newLastRow, true, false);
    }

    listBox.repaint();
}

void PluginBrowserContent::chooseRow (int row)
{
    if (! isPositiveAndBelow (row, rows.size()))
        return;

    // A copy: the callback may refresh the list, or delete this browser.
    const auto chosen = rows.getReference (row);
    SafePointer<PluginBrowserContent> self (this);

    if (onPluginChosen)
        onPluginChosen (chosen);

    if (self == nullptr)
        return;

    // The window is only hidden, so it and its list can be shown again.
    if (auto* window = findParentComponentOfClass<DocumentWindow>())
        window->setVisible (false);
}

void PluginBrowserContent::setRowEnabled (int row, bool enabled)
{
    if (! isPositiveAndBelow (row, rows.size()))
        return;

    // Another instance of the plug-in may have changed the key sets since they were read.
    database->loadLists();

    const auto selection = listBox.getSelectedRows();

    // A switch flipped inside a multiple selection sets every selected row; otherwise only its own
    // row changes.
    if (listBox.getNumSelectedRows() > 1 && selection.contains (row))
    {
        for (int i = 0; i < selection.size(); ++i)
        {
            const int selectedRow = selection[i];

            if (isPositiveAndBelow (selectedRow, rows.size()))
                database->setDisabled (rows.getReference (selectedRow), ! enabled);
        }
    }
    else
    {
        database->setDisabled (rows.getReference (row), ! enabled);
    }

    // The sets are saved, then the list rebuilt so every switch shows the database's state.
    database->saveSets();
    listBox.updateContent();
    listBox.repaint();
}

void PluginBrowserContent::setScanning (bool scanning)
{
    // During a scan the whole list, its header and every switch and button are disabled; the
    // search box stays usable.
    for (auto* c : std::initializer_list<Component*> { &scanButton, &vst3Toggle, &auToggle, &clapToggle,
                                                       &instrumentsToggle, &effectsToggle, &header, &listBox, &loadButton })
        c->setEnabled (! scanning);

    if (! scanning)
    {
        scanButton.setButtonText ("Scan");
        refreshList();
    }
}

//==============================================================================
File PluginBrowserContent::getBrowserStateFile() const
{
    // Kept in the database's library folder, next to the scan data.
    return database->libraryFolder.getChildFile ("browser_state.xml");
}

void PluginBrowserContent::saveBrowserState()
{
    XmlElement state ("BrowserState");
    // Each switch is stored as 1 or 0, and the sort column only as 1 for developer, 0 otherwise.
    state.setAttribute ("vst3", vst3Toggle.getToggleState() ? 1 : 0);
    state.setAttribute ("au", auToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("clap", clapToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("showInstr", instrumentsToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("showFx", effectsToggle.getToggleState() ? 1 : 0);
    state.setAttribute ("sortCol", header.sortColumn == 1 ? 1 : 0);
    state.setAttribute ("sortRev", header.sortReverse ? 1 : 0);

    const auto file = getBrowserStateFile();

    // Nothing is written when the folder cannot be created.
    if (file.getParentDirectory().createDirectory())
        vellmox::writeXmlFileAtomically (file, state);
}

void PluginBrowserContent::loadBrowserState()
{
    const auto file = getBrowserStateFile();

    if (! file.existsAsFile())
        return;

    const auto state = vellmox::parseXmlFileSafely (file, vellmox::browserStateXmlLimits);

    // A state that does not parse within the limits, or has another tag, leaves every switch and
    // the sort as they are.
    if (state == nullptr || state->getTagName() != "BrowserState")
        return;

    const std::pair<ToggleButton*, const char*> switches[] = {
        { &vst3Toggle, "vst3" }, { &auToggle, "au" }, { &clapToggle, "clap" },
        { &instrumentsToggle, "showInstr" }, { &effectsToggle, "showFx" },
    };

    for (auto& [toggle, name] : switches)
        toggle->setToggleState (state->getBoolAttribute (name, true), dontSendNotification);

    // Only a text whose leading integer is 1, such as "1" or "01", selects the developer column;
    // any other value, or none, sorts by name.
    header.sortColumn = leadingIntegerIsOne (state->getStringAttribute ("sortCol")) ? 1 : 0;
    header.sortReverse = state->getBoolAttribute ("sortRev", false);
    header.repaint();

    // All formats off would list nothing, so VST3 and CLAP are switched back on.
    if (! vst3Toggle.getToggleState() && ! auToggle.getToggleState() && ! clapToggle.getToggleState())
    {
        vst3Toggle.setToggleState (true, dontSendNotification);
        clapToggle.setToggleState (true, dontSendNotification);
    }
}

//==============================================================================
PluginBrowserWindow::PluginBrowserWindow (PluginScanDatabase& database,
                                          std::function<void (PluginDescription)> onPluginChosen)
    : DocumentWindow ("Load Plugin", Colour (0xFF1E1E2A), DocumentWindow::closeButton, false)
{
    // Always on top before the window first goes on the desktop: on X11 a later change
    // recreates the native window, and question boxes decide at construction whether to stay
    // above the windows that are on top.
    setAlwaysOnTop (true);

    // The window owns the content through setContentOwned; the pointer is kept only to reach it.
    content = new PluginBrowserContent (&database);
    content->onPluginChosen = std::move (onPluginChosen);
    setContentOwned (content, true);
    setUsingNativeTitleBar (false);
    setResizable (true, true);
    centreWithSize (640, 480);

    // Put on the desktop at once but hidden, so the native window exists before its first showing.
    addToDesktop();
    setVisible (false);
}

PluginBrowserWindow::~PluginBrowserWindow()
{
    // The pointer is cleared before clearContentComponent deletes the content, so
    // activeWindowStatusChanged during teardown does not use it.
    content = nullptr;
    clearContentComponent();
}

void PluginBrowserWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    // When the window loses activation the search box gives up the keyboard focus.
    if (! isActiveWindow() && content != nullptr)
        content->searchBox.giveAwayKeyboardFocus();
}

void PluginBrowserWindow::closeButtonPressed()
{
    // Closing only hides the window; the browser, its list and its state stay as they were.
    setVisible (false);
}
