#pragma once

#include "editor/DiceButton.h"
#include "editor/params/ParameterRowComponent.h"
#include "presets/ParameterGroupEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

struct ParamGroup;

// Lower-case parameter name -> (group, subgroup) of a preset's saved grouping.
using PresetGroupMap = std::map<juce::String, std::pair<juce::String, juce::String>>;

// The grouped list inside the parameter panel's viewport: sorts the panel's rows into groups
// with collapsible headers, filters them by the search text, keeps a selection of rows and
// carries lock switches over to it.
class GroupedParamContent : public juce::Component
{
public:
    // A group's header: fold triangle, title and row count, group lock switch and a die.
    class GroupHeader : public juce::Component
    {
    public:
        GroupHeader (const juce::String& name, int rowCount, int groupIndex, GroupedParamContent* owner,
                     const juce::StringArray& keywords);
        ~GroupHeader() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        const juce::String name;
        const int rowCount;
        const int groupIndex;
        GroupedParamContent* const owner;
        const juce::StringArray keywords;
        bool expanded = false;
        bool hovered = false;
        juce::ToggleButton lockToggle;
        DiceButton dice;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupHeader)
    };

    GroupedParamContent();
    ~GroupedParamContent() override;

    void resized() override;

    // Automatic grouping: name table first, then the keyword table, the rest in "OTHER".
    void buildGroups (const juce::OwnedArray<ParameterRowComponent>& rows);
    // Grouping by a preset: one group per distinct "group › subgroup" title, in row order.
    void buildPresetGroups (const juce::OwnedArray<ParameterRowComponent>& rows, const PresetGroupMap& presetGroups);

    // Appends one entry per row of every group, in display order.
    void getCurrentGroups (std::vector<ParameterGroupEntry>& entries) const;

    void updateLayout();
    void expandAll();
    void collapseAll();
    void setAllExpanded (bool shouldBeExpanded);
    void updateGroupToggles();
    void rowClicked (ParameterRowComponent& row, const juce::ModifierKeys& mods);
    void rowLockChanged (ParameterRowComponent& row, bool locked);
    void clearSelection();
    std::vector<ParameterRowComponent*> getVisibleRows() const;

    // The header switch of a group was clicked: every row of the group takes its state.
    void groupLockClicked (int groupIndex, bool locked);
    // A header was clicked outside its switch and die: fold or unfold its group.
    void toggleGroup (int groupIndex);

    // The separator between a preset group and its subgroup in a title.
    static juce::String groupSeparator();

    std::function<void (const juce::StringArray&)> onRandomizeGroup;
    // Called after the user changed locks: a row's switch (with the selection it carries) or a
    // group's switch.
    std::function<void()> onLocksChanged;
    juce::String searchText;
    std::vector<ParamGroup> groups;
    juce::OwnedArray<GroupHeader> headers;
    std::set<ParameterRowComponent*> selection;
    ParameterRowComponent* selectionAnchor = nullptr;

private:
    void clearGroups();
    void finishBuild (const juce::OwnedArray<ParameterRowComponent>& rows);
    void setSelected (ParameterRowComponent& row, bool shouldBeSelected);

    bool insideLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupedParamContent)
};

struct ParamGroup
{
    juce::String name;
    juce::StringArray keywords;
    bool expanded = false;
    std::vector<ParameterRowComponent*> rows;
    GroupedParamContent::GroupHeader* header = nullptr;
};
