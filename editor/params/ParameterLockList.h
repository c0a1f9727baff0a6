#pragma once

#include "editor/params/GroupedParamContent.h"
#include "editor/params/ParameterRowComponent.h"
#include "presets/ParameterGroupEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

// A square button with two chevrons: expand all groups (pointing down) or collapse them (up).
class GroupFoldBtn : public juce::Button
{
public:
    explicit GroupFoldBtn (bool expands);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const bool expands;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupFoldBtn)
};

// The parameter panel: one row with a lock switch per parameter of the hosted plug-in, in
// groups, with search, lock-all and unlock-all. The row switches are the only lock store.
class ParameterLockList : public juce::Component
{
public:
    struct ClearSearchBtn : public juce::Button
    {
        ClearSearchBtn();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    ParameterLockList();
    ~ParameterLockList() override;

    void lookAndFeelChanged() override;
    void resized() override;

    // Rebuilds rows and groups for an instance; null leaves the panel empty. All rows start unlocked.
    void setPlugin (juce::AudioPluginInstance* instance);

    std::set<int> getLockedIndices() const;
    void setLockedIndices (const std::vector<int>& indices);
    void lockAll();
    void unlockAll();
    void applyDefaultLocks();

    void setPresetGroups (const std::vector<ParameterGroupEntry>& entries);
    void clearPresetGroups();
    std::vector<ParameterGroupEntry> getCurrentGroups() const;

    // The value text a row shows after the parameter's name ("bool", or value and unit).
    static juce::String describeParameterValue (juce::AudioProcessorParameter& parameter);
    // Whether a parameter of this name gets a row at all.
    static bool isListedParameterName (const juce::String& name);

    std::function<void (const juce::StringArray&)> onRandomizeGroup;
    std::function<void()> onRefresh;
    // Called after every lock change the user makes: a row's or a group's switch, "Lock All",
    // "Unlock All". Changes the program makes (setLockedIndices, applyDefaultLocks) call nothing.
    std::function<void()> onLocksChanged;
    PresetGroupMap presetGroups;
    juce::Viewport viewport;
    std::unique_ptr<GroupedParamContent> content;
    juce::OwnedArray<ParameterRowComponent> rows;
    juce::TextEditor searchBox;
    ClearSearchBtn clearSearchButton;
    juce::TextButton lockAllButton { "Lock All" };
    juce::TextButton unlockAllButton { "Unlock All" };
    GroupFoldBtn expandAllButton { true };
    GroupFoldBtn collapseAllButton { false };
    juce::TextButton refreshButton { "REFRESH" };

private:
    void setMatchingRows (bool locked);
    void locksChangedByUser();
    void searchChanged();
    void clearSearch();
    void regroup();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLockList)
};
