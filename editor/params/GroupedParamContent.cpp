/*
 * Sorts a panel's parameter rows into collapsible groups and stacks them vertically as header,
 * rows, header, rows. Groups come either from the automatic tables (name table, then keyword
 * table, then a catch-all group) or from a preset's group/subgroup map. Both build paths end in
 * finishBuild, which creates one GroupHeader per group, re-parents and wires the rows and clears
 * the selection. updateLayout places everything from the expanded flags and searchText, then
 * resizes this component to the stack's height. Groups, headers and the selection hold raw
 * pointers to rows owned by the caller's array, so a rebuild is needed whenever that array
 * changes.
 */
#include "editor/params/GroupedParamContent.h"

#include "editor/platform/HostKeyboard.h"
#include "editor/MonoLookAndFeel.h"
#include "editor/params/ParameterNameTables.h"

#include <algorithm>
#include <unordered_map>

using namespace juce;

namespace
{
// Catch-all title: rows matching nothing in buildGroups, and rows missing from the map in
// buildPresetGroups.
const char* const otherTitle = "OTHER";
}

// buildPresetGroups joins titles with this string and getCurrentGroups splits on it, so both must
// call this same function.
String GroupedParamContent::groupSeparator()
{
    return " " + String::charToString ((juce_wchar) 0x203A) + " ";
}

//==============================================================================
GroupedParamContent::GroupHeader::GroupHeader (const String& groupName, int count, int index,
                                               GroupedParamContent* ownerContent, const StringArray& groupKeywords)
    : name (groupName), rowCount (count), groupIndex (index), owner (ownerContent), keywords (groupKeywords)
{
    // The whole header folds on a click, hence the hand cursor; the lock switch gets a normal
    // cursor because clicks on it don't fold.
    setMouseCursor (MouseCursor::PointingHandCursor);

    lockToggle.setButtonText ({});
    lockToggle.setMouseCursor (MouseCursor::NormalCursor);
    // The switch reports its new state under this header's group index, and the owner copies it to
    // every row of that group.
    lockToggle.onClick = [this]
    {
        if (owner != nullptr)
            owner->groupLockClicked (groupIndex, lockToggle.getToggleState());
    };
    addAndMakeVisible (lockToggle);

    dice.tooltipText = "Randomize " + name + " parameters";
    dice.onRoll = [this]
    {
        // By value: the action may rebuild the groups, and this header with them.
        if (owner != nullptr && owner->onRandomizeGroup)
        {
            const auto callback = owner->onRandomizeGroup;
            const juce::StringArray groupKeywords (keywords);
            callback (groupKeywords);
        }
    };
    // The die is added hidden and shown only for groups with keywords, so the catch-all group and
    // every preset-built group never show it.
    addChildComponent (dice);
    dice.setVisible (! keywords.isEmpty());

    HostKeyboard::leaveKeysToHost (*this);
}

GroupedParamContent::GroupHeader::~GroupHeader() = default;

void GroupedParamContent::GroupHeader::mouseEnter (const MouseEvent&)  { hovered = true; repaint(); }
void GroupedParamContent::GroupHeader::mouseExit (const MouseEvent&)   { hovered = false; repaint(); }

void GroupedParamContent::GroupHeader::mouseDown (const MouseEvent& e)
{
    // The right 64 pixels hold the die (from w-62) and the lock switch (from w-32), so clicks
    // there don't fold; at width 300 any click at x ≥ 236 is ignored.
    if (e.x >= getWidth() - 64 || owner == nullptr)
        return;

    owner->toggleGroup (groupIndex);
}

void GroupedParamContent::GroupHeader::resized()
{
    const int w = getWidth(), h = getHeight();
    // At the 30 px header height the switch sits at y=5 and the die at y=2, both vertically
    // centred.
    lockToggle.setBounds (w - 32, (h - 20) / 2, 22, 20);
    dice.setBounds (w - 62, (h - 26) / 2, 26, 26);
}

void GroupedParamContent::GroupHeader::paint (Graphics& g)
{
    auto& mono = MonoLookAndFeel::getInstance();
    const float w = (float) getWidth(), h = (float) getHeight();

    // Inset one pixel on each side and half a pixel at the top, clamped at zero so a tiny header
    // never yields a negative rectangle.
    const Rectangle<float> back (1.0f, 0.5f, jmax (0.0f, w - 2.0f), jmax (0.0f, h - 1.0f));
    const auto widget = mono.getWidgetColour();
    g.setColour (hovered ? widget.brighter (0.12f) : widget);
    g.fillRoundedRectangle (back, 4.0f);

    g.setColour (mono.getOutlineColour().withAlpha (0.35f));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);

    const auto text = mono.getThemeTextColour();
    const float cy = h / 2.0f;
    Path triangle;

    // Expanded draws a downward triangle and collapsed a rightward one, both centred near x=11.
    if (expanded)
        triangle.addTriangle (6.0f, cy - 2.75f, 16.0f, cy - 2.75f, 11.0f, cy + 3.25f);
    else
        triangle.addTriangle (8.25f, cy - 5.0f, 8.25f, cy + 5.0f, 14.25f, cy);

    g.setColour (text.withAlpha (0.6f));
    g.fillPath (triangle);

    g.setColour (text.withAlpha (0.9f));
    g.setFont (Font (mono.typefaceName, "Bold", 11.5f));
    // A group of 7 rows reads as its name then "(7)"; the box spans x=26 to width-60, and longer
    // text ends in an ellipsis.
    g.drawText (name + "  (" + String (rowCount) + ")", Rectangle<int> (26, 0, getWidth() - 86, getHeight()),
                Justification::centredLeft, true);
}

//==============================================================================
GroupedParamContent::GroupedParamContent()
{
    HostKeyboard::leaveKeysToHost (*this);
}

GroupedParamContent::~GroupedParamContent()
{
    // Groups point at headers, so they are emptied before the headers are deleted.
    groups.clear();
    headers.clear();
}

void GroupedParamContent::resized()
{
    // updateLayout's own setSize comes back here; its insideLayout guard stops that second call at
    // once.
    updateLayout();
}

void GroupedParamContent::clearGroups()
{
    // Groups go first because they point at headers; headers are detached before the OwnedArray
    // deletes them. Rows stay children and are reused by finishBuild.
    groups.clear();

    for (auto* header : headers)
        removeChildComponent (header);

    headers.clear();
}

void GroupedParamContent::finishBuild (const OwnedArray<ParameterRowComponent>& rows)
{
    for (int i = 0; i < groups.size(); ++i)
    {
        auto& group = groups[(size_t) i];
        // Each header's index equals its group's position, which toggleGroup and groupLockClicked
        // rely on.
        auto* header = headers.add (new GroupHeader (group.name, (int) group.rows.size(), i, this, group.keywords));
        group.header = header;
        addAndMakeVisible (header);
    }

    for (auto* row : rows)
    {
        // Rows kept from a previous build are only shown again; updateLayout then hides those that
        // should not show.
        if (row->getParentComponent() == this)
            row->setVisible (true);
        else
            addAndMakeVisible (row);

        row->onClicked = [this] (ParameterRowComponent& r, const ModifierKeys& mods) { rowClicked (r, mods); };
        row->onLockChanged = [this] (ParameterRowComponent& r, bool locked) { rowLockChanged (r, locked); };
        row->selected = false;
    }

    // Old selections may refer to rows now in other groups or hidden, so selection and anchor
    // restart empty.
    selection.clear();
    selectionAnchor = nullptr;
    updateLayout();
}

void GroupedParamContent::buildGroups (const OwnedArray<ParameterRowComponent>& rows)
{
    clearGroups();

    const auto& defs = paramGroupDefs();
    std::unordered_map<std::string, size_t> titleIndex;

    for (const auto& def : defs)
    {
        // Maps each title to its position in the list as it stands before empty groups are
        // removed.
        titleIndex.emplace (def.title.toStdString(), groups.size());
        groups.push_back ({ def.title, def.keywords, false, {}, nullptr });
    }

    const size_t otherIndex = groups.size();
    // The catch-all group is appended after every definition, so it ends up last.
    groups.push_back ({ otherTitle, {}, false, {}, nullptr });

    const auto& nameTable = parameterGroupCsvMap();
    std::vector<bool> assigned ((size_t) rows.size(), false);

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);
        const auto found = nameTable.find (row->lowerName.toStdString());

        // A name-table entry whose title is not a definition sends the row to the catch-all; an
        // empty entry leaves it for the keyword pass.
        if (found == nameTable.end() || found->second.empty())
            continue;

        const auto title = titleIndex.find (found->second);
        groups[title != titleIndex.end() ? title->second : otherIndex].rows.push_back (row);
        assigned[(size_t) i] = true;
    }

    // Definitions are tried in table order, so a name containing keywords of two groups lands in
    // the earlier one.
    for (size_t g = 0; g < defs.size(); ++g)
    {
        const auto& keywords = defs[g].keywords;

        for (int i = 0; i < rows.size(); ++i)
        {
            if (assigned[(size_t) i])
                continue;

            auto* row = rows.getUnchecked (i);

            for (const auto& keyword : keywords)
            {
                if (row->lowerName.contains (keyword))
                {
                    groups[g].rows.push_back (row);
                    assigned[(size_t) i] = true;
                    break;
                }
            }
        }
    }

    for (int i = 0; i < rows.size(); ++i)
        if (! assigned[(size_t) i])
            groups[otherIndex].rows.push_back (rows.getUnchecked (i));

    // Rows within a group sort by name ignoring case, not by parameter index.
    for (auto& group : groups)
        std::sort (group.rows.begin(), group.rows.end(), [] (const ParameterRowComponent* a, const ParameterRowComponent* b)
                   { return a->name.compareIgnoreCase (b->name) < 0; });

    // Empty groups are removed before finishBuild numbers the headers, so indices follow the
    // compacted list.
    groups.erase (std::remove_if (groups.begin(), groups.end(), [] (const ParamGroup& g) { return g.rows.empty(); }),
                  groups.end());

    finishBuild (rows);
}

void GroupedParamContent::buildPresetGroups (const OwnedArray<ParameterRowComponent>& rows, const PresetGroupMap& presetGroups)
{
    clearGroups();

    const auto separator = groupSeparator();
    std::map<String, size_t> titleIndex;

    for (auto* row : rows)
    {
        // Rows absent from the map go to the catch-all with no subgroup.
        String group (otherTitle), subgroup;

        if (auto found = presetGroups.find (row->lowerName); found != presetGroups.end())
        {
            group = found->second.first;
            subgroup = found->second.second;
        }

        // Group "Filter" with subgroup "Env" gives "Filter", the separator, then "Env"; an empty
        // subgroup gives just "Filter".
        const auto title = subgroup.isEmpty() ? group : group + separator + subgroup;
        // emplace returns the existing slot for a seen title, so groups appear in order of their
        // first row and rows keep parameter order unsorted; the catch-all may land anywhere.
        auto [position, isNew] = titleIndex.emplace (title, groups.size());

        if (isNew)
            groups.push_back ({ title, {}, false, {}, nullptr });

        groups[position->second].rows.push_back (row);
    }

    finishBuild (rows);
}

void GroupedParamContent::getCurrentGroups (std::vector<ParameterGroupEntry>& entries) const
{
    const auto separator = groupSeparator();

    for (const auto& group : groups)
    {
        String name = group.name, subgroup;
        // Splits at the first separator and trims both halves; entries is appended to, never
        // cleared.
        const int split = group.name.indexOf (separator);

        if (split >= 0)
        {
            name = group.name.substring (0, split).trim();
            subgroup = group.name.substring (split + separator.length()).trim();
        }

        for (auto* row : group.rows)
            entries.push_back ({ name, subgroup, row->name });
    }
}

//==============================================================================
void GroupedParamContent::updateLayout()
{
    const int w = getWidth();

    // Nothing is placed until a width is known; insideLayout blocks the reentry caused by setSize
    // below.
    if (w < 1 || insideLayout)
        return;

    const ScopedValueSetter<bool> guard (insideLayout, true);
    const bool searching = searchText.isNotEmpty();
    int y = 1;

    for (auto& group : groups)
    {
        // While searching, a header shows only if at least one of its rows contains the search
        // text.
        bool headerVisible = ! searching;

        if (searching)
            for (auto* row : group.rows)
                if (row->lowerName.contains (searchText)) { headerVisible = true; break; }

        if (group.header != nullptr)
        {
            if (headerVisible)
            {
                // Header 30 px plus a 1 px gap, rows 26 px plus a gap, indented 8; two expanded
                // groups with 3 and 2 rows end at y = 1+31+81+31+54 = 198.
                group.header->setBounds (0, y, w, 30);
                group.header->setVisible (true);
                y += 31;
            }
            else
            {
                group.header->setVisible (false);
            }
        }

        // A collapsed group hides even its matching rows; searchChanged expands matching groups
        // for that reason.
        const bool rowsMayShow = headerVisible && group.expanded;

        for (auto* row : group.rows)
        {
            if (rowsMayShow && (! searching || row->lowerName.contains (searchText)))
            {
                row->setBounds (8, y, w - 8, 26);
                row->setVisible (true);
                y += 27;
            }
            else
            {
                row->setVisible (false);
            }
        }
    }

    // At least 5 px keeps an empty list non-zero in height.
    const int height = jmax (y, 5);

    if (height != getHeight())
        setSize (w, height);
}

void GroupedParamContent::expandAll()   { setAllExpanded (true); }
void GroupedParamContent::collapseAll() { setAllExpanded (false); }

void GroupedParamContent::setAllExpanded (bool shouldBeExpanded)
{
    for (auto& group : groups)
    {
        // The group's flag drives layout and the header's copy drives its triangle, so both are
        // set together.
        group.expanded = shouldBeExpanded;

        if (group.header != nullptr)
        {
            group.header->expanded = shouldBeExpanded;
            group.header->repaint();
        }
    }

    updateLayout();
}

void GroupedParamContent::toggleGroup (int groupIndex)
{
    // Headers carry the index from the last build, so it is checked against the current count.
    if (! isPositiveAndBelow (groupIndex, (int) groups.size()))
        return;

    auto& group = groups[(size_t) groupIndex];
    group.expanded = ! group.expanded;

    if (group.header != nullptr)
    {
        group.header->expanded = group.expanded;
        group.header->repaint();
    }

    updateLayout();
}

void GroupedParamContent::updateGroupToggles()
{
    for (auto& group : groups)
    {
        if (group.header == nullptr)
            continue;

        // An empty group shows its switch off; dontSendNotification keeps this from firing the
        // switch's onClick and so groupLockClicked.
        const bool allLocked = ! group.rows.empty()
            && std::all_of (group.rows.begin(), group.rows.end(),
                            [] (const ParameterRowComponent* r) { return r->lockSwitch.getToggleState(); });
        group.header->lockToggle.setToggleState (allLocked, dontSendNotification);
    }
}

void GroupedParamContent::groupLockClicked (int groupIndex, bool locked)
{
    if (! isPositiveAndBelow (groupIndex, (int) groups.size()))
        return;

    // Set without notification so no per-row callback fires; a single onLocksChanged follows.
    for (auto* row : groups[(size_t) groupIndex].rows)
        row->lockSwitch.setToggleState (locked, dontSendNotification);

    if (onLocksChanged)
        onLocksChanged();
}

void GroupedParamContent::rowLockChanged (ParameterRowComponent& row, bool locked)
{
    // Only when the changed row belongs to a selection of two or more does its state spread to
    // every selected row.
    if (selection.size() >= 2 && selection.count (&row) > 0)
        for (auto* selected : selection)
            selected->lockSwitch.setToggleState (locked, dontSendNotification);

    // A selection can span groups, so every group switch is recomputed.
    updateGroupToggles();

    if (onLocksChanged)
        onLocksChanged();
}

void GroupedParamContent::setSelected (ParameterRowComponent& row, bool shouldBeSelected)
{
    if (shouldBeSelected)
        selection.insert (&row);
    else
        selection.erase (&row);

    row.selected = shouldBeSelected;
    row.repaint();
}

void GroupedParamContent::clearSelection()
{
    for (auto* row : selection)
    {
        row->selected = false;
        row->repaint();
    }

    selection.clear();
}

void GroupedParamContent::rowClicked (ParameterRowComponent& row, const ModifierKeys& mods)
{
    if (mods.isCtrlDown())
    {
        // Ctrl toggles just this row and moves the anchor to it.
        setSelected (row, selection.count (&row) == 0);
        selectionAnchor = &row;
        return;
    }

    if (mods.isShiftDown() && selectionAnchor != nullptr)
    {
        const auto visible = getVisibleRows();
        const auto anchorAt = std::find (visible.begin(), visible.end(), selectionAnchor);
        const auto clickedAt = std::find (visible.begin(), visible.end(), &row);

        // An anchor that is hidden (collapsed or filtered out) cannot start a range, so the click
        // only moves the anchor.
        if (anchorAt == visible.end() || clickedAt == visible.end())
        {
            selectionAnchor = &row;
            return;
        }

        clearSelection();
        // Both iterators come from the same vector; anchor 5th and click 2nd visible select rows 2
        // to 5, and the anchor stays.
        auto first = std::min (anchorAt, clickedAt);
        auto last = std::max (anchorAt, clickedAt);

        for (auto it = first; it <= last; ++it)
            setSelected (**it, true);

        return;
    }

    // A plain click selects only this row and makes it the anchor.
    clearSelection();
    setSelected (row, true);
    selectionAnchor = &row;
}

std::vector<ParameterRowComponent*> GroupedParamContent::getVisibleRows() const
{
    std::vector<ParameterRowComponent*> visible;

    // Walks groups and rows in display order, skipping collapsed groups and rows hidden by the
    // search, so it matches the screen order.
    for (const auto& group : groups)
        if (group.expanded)
            for (auto* row : group.rows)
                if (row->isVisible())
                    visible.push_back (row);

    return visible;
}
