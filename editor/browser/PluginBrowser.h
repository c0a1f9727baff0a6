#pragma once

#include "library/PluginScan.h"
#include "library/PluginScanDatabase.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The column titles above the plug-in list; holds the list's sort order and changes it on a click.
class ColHeaderBar : public juce::Component
{
public:
    ColHeaderBar();
    ~ColHeaderBar() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // One column title, with the sort triangle when active.
    void drawHeaderCell (juce::Graphics&, const juce::String& text, int x, int width, bool active);

    std::function<void()> onSortChanged;
    int sortColumn = 0;       // 0 by name, 1 by developer
    bool sortReverse = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColHeaderBar)
};

// The browser's content: format switches, Scan, search, the sortable list of effects with their
// enable switches, the count and Load. It is also the list's model and polls a running scan.
class PluginBrowserContent : public juce::Component,
                             public juce::ListBoxModel,
                             public juce::Timer
{
public:
    explicit PluginBrowserContent (PluginScanDatabase* database);
    ~PluginBrowserContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    void timerCallback() override;

    // Starts a scan of the plug-in folders, asking for permission first when none was given.
    void startScan();
    bool isScanning() const noexcept { return scanThread != nullptr; }
    void refreshList();
    // Hands a copy of the row's description to onPluginChosen and hides the window.
    void chooseRow (int row);
    void setRowEnabled (int row, bool enabled);
    void setScanning (bool scanning);
    void saveBrowserState();
    void loadBrowserState();

    // The file that keeps the switches and the sort order.
    juce::File getBrowserStateFile() const;

    std::function<void (juce::PluginDescription)> onPluginChosen;
    PluginScanDatabase* database = nullptr;
    juce::Array<juce::PluginDescription> rows;

    juce::Label formatsLabel;
    juce::ToggleButton vst3Toggle { "VST3" }, auToggle { "AU" }, clapToggle { "CLAP" };
    juce::TextButton scanButton { "Scan" };
    juce::Label typeLabel;
    juce::ToggleButton instrumentsToggle { "INSTRUMENTS" }, effectsToggle { "FX" };
    juce::TextEditor searchBox;
    ColHeaderBar header;
    juce::ListBox listBox { "plugins" };
    juce::Label countLabel;
    juce::TextButton loadButton { "Load" };

    std::shared_ptr<PluginScanState> scanState;
    std::unique_ptr<ScanThread> scanThread;

private:
    void finishScan (bool showSummary);
    void closePermissionQuestion();

    // The permission question while it is open.
    juce::Component::SafePointer<juce::Component> permissionQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserContent)
};

// The "Load Plugin" window. It owns its content; closing it only hides it.
class PluginBrowserWindow : public juce::DocumentWindow
{
public:
    PluginBrowserWindow (PluginScanDatabase& database, std::function<void (juce::PluginDescription)> onPluginChosen);
    ~PluginBrowserWindow() override;

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    PluginBrowserContent* content = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserWindow)
};

// The summary shown when a scan ends, from the scan's counters.
juce::String buildScanSummary (const ScanCounters& counters);
