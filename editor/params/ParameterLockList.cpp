/*
 * Builds the parameter lock panel: a top bar with lock-all, unlock-all, expand and collapse
 * buttons, a search row with clear and refresh buttons, and a viewport around a
 * GroupedParamContent. setPlugin makes one ParameterRowComponent per listed parameter, keyed by
 * its index in the plugin's parameter list, then groups them from the automatic tables or a
 * preset's grouping. Lock state lives only in each row's lockSwitch: getLockedIndices reads it,
 * while setLockedIndices, applyDefaultLocks and the bulk buttons write it silently and resync the
 * group switches. setLockedIndices and applyDefaultLocks do not call onLocksChanged; the buttons
 * and the content's callbacks do.
 */
#include "editor/params/ParameterLockList.h"

#include "editor/platform/HostKeyboard.h"
#include "editor/MonoLookAndFeel.h"
#include "editor/params/ParameterNameTables.h"

using namespace juce;

namespace
{
const char* const searchPlaceholder = "SEARCH PARAMETERS...";

// Shared by the constructor and lookAndFeelChanged so the search box keeps the theme typeface.
Font searchFont()
{
    return Font (MonoLookAndFeel::getInstance().typefaceName, "Bold", 11.0f);
}
} // namespace

//==============================================================================
GroupFoldBtn::GroupFoldBtn (bool shouldExpand)
    : Button ({}), expands (shouldExpand)
{
}

void GroupFoldBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.5f);
    // d is the smaller side of the inset bounds and all geometry scales with it; 28x28 bounds give
    // d=25.
    const float d = jmax (0.0f, jmin (area.getWidth(), area.getHeight()));
    const auto square = Rectangle<float> (d, d).withCentre (area.getCentre());

    const auto widget = MonoLookAndFeel::getInstance().getWidgetColour();
    g.setColour (down ? widget.darker (0.14f) : highlighted ? widget.brighter (0.1f) : widget.darker (0.04f));
    g.fillRoundedRectangle (square, 3.5f);

    g.setColour (Colours::white.withAlpha (0.13f));
    g.drawRoundedRectangle (square.getX() + 0.5f, square.getY() + 0.5f, jmax (0.0f, d - 1.0f), jmax (0.0f, d - 1.0f),
                            3.5f, 0.8f);

    // Disabled draws faint, hover nearly opaque.
    const float alpha = ! isEnabled() ? 0.3f : (highlighted ? 0.95f : 0.72f);
    g.setColour (Colours::white.withAlpha (alpha));

    const float cx = square.getCentreX(), cy = square.getCentreY();

    // Two chevrons at ±0.14d; expands puts the outer ends above the middle point, so they point
    // down, otherwise up.
    for (const float yc : { cy - 0.14f * d, cy + 0.14f * d })
    {
        const float outer = expands ? yc - 0.075f * d : yc + 0.075f * d;
        const float middle = expands ? yc + 0.075f * d : yc - 0.075f * d;
        Path chevron;
        chevron.startNewSubPath (cx - 0.26f * d, outer);
        chevron.lineTo (cx, middle);
        chevron.lineTo (cx + 0.26f * d, outer);
        g.strokePath (chevron, PathStrokeType (0.1f * d, PathStrokeType::curved, PathStrokeType::rounded));
    }
}

ParameterLockList::ClearSearchBtn::ClearSearchBtn()
    : Button ("ClearSearch")
{
}

void ParameterLockList::ClearSearchBtn::paintButton (Graphics& g, bool highlighted, bool down)
{
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    // 22x22 bounds give s=4.4, an 8.8 px cross with a 15.8 px halo on hover or press.
    const float s = 0.4f * jmin (cx, cy);

    if (highlighted || down)
    {
        g.setColour (Colours::white.withAlpha (down ? 0.22f : 0.12f));
        g.fillEllipse (cx - 1.8f * s, cy - 1.8f * s, 3.6f * s, 3.6f * s);
    }

    g.setColour (Colours::white.withAlpha (highlighted ? 0.82f : 0.45f));
    const float thickness = down ? 2.0f : 1.6f;
    g.drawLine (cx - s, cy - s, cx + s, cy + s, thickness);
    g.drawLine (cx + s, cy - s, cx - s, cy + s, thickness);
}

//==============================================================================
ParameterLockList::ParameterLockList()
{
    lockAllButton.setTooltip ("Lock every parameter so mutate ignores them all");
    // Bulk buttons change locks silently, so the user change is reported here once.
    lockAllButton.onClick = [this] { lockAll(); locksChangedByUser(); };
    unlockAllButton.setTooltip ("Unlock every parameter so mutate can change them");
    unlockAllButton.onClick = [this] { unlockAll(); locksChangedByUser(); };

    expandAllButton.setTooltip ("Expand all parameter groups");
    // content is null until a plugin is set.
    expandAllButton.onClick = [this] { if (content != nullptr) content->expandAll(); };
    collapseAllButton.setTooltip ("Collapse all parameter groups");
    collapseAllButton.onClick = [this] { if (content != nullptr) content->collapseAll(); };

    searchBox.setMultiLine (false);
    searchBox.setJustification (Justification::centred);
    searchBox.setFont (searchFont());
    searchBox.setTextToShowWhenEmpty (searchPlaceholder, Colour (0xFF808080));
    searchBox.onTextChange = [this] { searchChanged(); };

    clearSearchButton.setTooltip ("Clear search");
    clearSearchButton.onClick = [this] { clearSearch(); };

    refreshButton.setTooltip ("Re-scan the loaded plugin's parameters, preserving existing locks");
    refreshButton.onClick = [this] { if (onRefresh) onRefresh(); };
    refreshButton.setEnabled (false);

    addAndMakeVisible (lockAllButton);
    addAndMakeVisible (unlockAllButton);
    addAndMakeVisible (expandAllButton);
    addAndMakeVisible (collapseAllButton);
    addAndMakeVisible (searchBox);
    // Stays hidden until searchChanged sees text.
    addChildComponent (clearSearchButton);
    addAndMakeVisible (refreshButton);

    // Applies the theme colours now, replacing the grey placeholder set above.
    lookAndFeelChanged();

    // Vertical scrolling only; resized fits the content to the viewport's width.
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

ParameterLockList::~ParameterLockList()
{
    // The viewport is released first so it never holds a deleted component, and rows are deleted
    // while their parent content still exists.
    viewport.setViewedComponent (nullptr, false);
    rows.clear();
    content.reset();
}

void ParameterLockList::lookAndFeelChanged()
{
    const auto background = MonoLookAndFeel::getInstance().getThemeBackgroundColour();
    // Black text on backgrounds brighter than 0.5, white otherwise; existing text is recoloured
    // too.
    const auto text = background.getPerceivedBrightness() > 0.5f ? Colour (0xFF000000) : Colour (0xFFFFFFFF);

    searchBox.setColour (TextEditor::textColourId, text);
    searchBox.setColour (TextEditor::highlightedTextColourId, text);
    searchBox.setColour (CaretComponent::caretColourId, text.withAlpha (0.8f));
    searchBox.setTextToShowWhenEmpty (searchPlaceholder, text.withAlpha (0.4f));
    searchBox.setFont (searchFont());
    searchBox.applyFontToAllText (searchFont(), true);
    searchBox.applyColourToAllText (text, true);
    searchBox.repaint();
}

void ParameterLockList::resized()
{
    const int W = getWidth(), H = getHeight();
    const int thickness = viewport.getScrollBarThickness();
    // With an 8 px scrollbar and W=300, R=292: collapse at x=257, expand at 229, and w=226 split
    // 113/113 between lock and unlock, each shrunk 2 px per side.
    const int S = thickness > 0 ? thickness : 8;
    const int R = W - S;

    const int h1 = jmin (26, H);
    const int c = h1 / 2;
    collapseAllButton.setBounds (R - 35, c - 14, 28, 28);
    expandAllButton.setBounds (R - 63, c - 14, 28, 28);

    const int w = jmax (R - 66, 0);
    auto shrunk = [] (Rectangle<int> r)
    {
        return Rectangle<int> (r.getX() + 2, r.getY() + 2, jmax (0, r.getWidth() - 4), jmax (0, r.getHeight() - 4));
    };
    lockAllButton.setBounds (shrunk ({ 0, 0, w / 2, h1 }));
    unlockAllButton.setBounds (shrunk ({ w / 2, 0, w - w / 2, h1 }));

    const int h2 = jmin (26, H - h1);
    const int y2 = h1;
    refreshButton.setBounds (R - 67, y2 + 2, 60, h2 - 4);
    // Search fills x=2 up to 6 px before refresh; at R=292 it ends at x=219, and the clear button
    // overlays its right 22 px.
    searchBox.setBounds (2, y2 + 2, (R - 67) - 2 - 6, h2 - 4);
    clearSearchButton.setBounds (searchBox.getRight() - 22, y2 + 2, 22, h2 - 4);

    viewport.setBounds (0, h1 + h2, W, H - h1 - h2);

    if (content != nullptr)
    {
        // Content width excludes the scrollbar; the full width is used if that leaves nothing.
        int contentWidth = viewport.getWidth() - viewport.getScrollBarThickness();

        if (contentWidth <= 0)
            contentWidth = viewport.getWidth();

        // A zero height becomes 400 so the first setSize is non-empty; updateLayout then sets the
        // real height.
        const int contentHeight = content->getHeight() > 0 ? content->getHeight() : 400;

        if (contentWidth != content->getWidth() || contentHeight != content->getHeight())
            content->setSize (contentWidth, contentHeight);  // runs updateLayout through resized
        else
            content->updateLayout();
    }
}

//==============================================================================
bool ParameterLockList::isListedParameterName (const String& name)
{
    if (name.isEmpty())
        return false;

    const auto lower = name.toLowerCase();
    // Matched on the lower-cased name: "CC 74" is dropped while "Accent", lacking a space beside
    // "cc", is kept.
    return ! (lower.contains ("midi cc") || lower.contains ("cc ") || lower.contains (" cc"));
}

String ParameterLockList::describeParameterValue (AudioProcessorParameter& parameter)
{
    // Boolean parameters show "bool" instead of their value text.
    if (parameter.isBoolean())
        return "bool";

    auto text = parameter.getCurrentValueAsText().trim();
    const auto label = parameter.getLabel().trim();

    if (text.isEmpty())
        return {};

    // The unit is added unless the text already ends with it: "440.0" with "Hz" gives "440.0 Hz".
    if (label.isNotEmpty() && ! text.endsWith (label))
        text << " " << label;

    // Longer than 22 characters becomes the first 20 plus "...", 23 in all.
    if (text.length() > 22)
        text = text.substring (0, 20) + "...";

    return text;
}

void ParameterLockList::setPlugin (AudioPluginInstance* instance)
{
    // The search is cleared silently because the content it would filter is about to be replaced.
    searchBox.setText ({}, dontSendNotification);
    clearSearchButton.setVisible (false);

    // Same teardown order as the destructor; a null instance leaves the panel empty.
    viewport.setViewedComponent (nullptr, false);
    rows.clear();
    content.reset();

    if (instance == nullptr)
        return;

    const auto& parameters = instance->getParameters();
    rows.ensureStorageAllocated (parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const auto name = parameter->getName (256);

        if (! isListedParameterName (name))
            continue;

        const auto value = describeParameterValue (*parameter);
        const auto display = value.isEmpty() ? name : name + "  (" + value + ")";
        // Rows keep i, the index in the full parameter list, so unlisted parameters leave gaps and
        // locks follow those indices.
        rows.add (new ParameterRowComponent (name, display, i));
    }

    content = std::make_unique<GroupedParamContent>();
    // The function is copied now; changing onRandomizeGroup later reaches the content only at the
    // next setPlugin.
    content->onRandomizeGroup = onRandomizeGroup;
    content->onLocksChanged = [this] { locksChangedByUser(); };

    // presetGroups survives plugin changes, so a preset grouping set earlier applies to the new
    // rows.
    if (presetGroups.empty())
        content->buildGroups (rows);
    else
        content->buildPresetGroups (rows, presetGroups);

    viewport.setViewedComponent (content.get(), false);
    // Sizes the new content to the viewport and lays it out.
    resized();
}

std::set<int> ParameterLockList::getLockedIndices() const
{
    std::set<int> locked;

    for (auto* row : rows)
        if (row->lockSwitch.getToggleState())
            locked.insert (row->parameterIndex);

    return locked;
}

void ParameterLockList::setMatchingRows (bool locked)
{
    // Only rows matching the current search change, including rows inside collapsed groups.
    const auto search = searchBox.getText().trim().toLowerCase();

    for (auto* row : rows)
        if (search.isEmpty() || row->lowerName.contains (search))
            row->lockSwitch.setToggleState (locked, dontSendNotification);

    if (content != nullptr)
        content->updateGroupToggles();
}

void ParameterLockList::locksChangedByUser()
{
    if (onLocksChanged)
        onLocksChanged();
}

void ParameterLockList::lockAll()    { setMatchingRows (true); }
void ParameterLockList::unlockAll()  { setMatchingRows (false); }

void ParameterLockList::setLockedIndices (const std::vector<int>& indices)
{
    // Every row, whatever the search box holds: a restored lock set must come out exact.
    for (auto* row : rows)
        row->lockSwitch.setToggleState (false, dontSendNotification);

    // Indices with no row are ignored.
    const std::set<int> wanted (indices.begin(), indices.end());

    for (auto* row : rows)
        if (wanted.count (row->parameterIndex) > 0)
            row->lockSwitch.setToggleState (true, dontSendNotification);

    if (content != nullptr)
        content->updateGroupToggles();
}

void ParameterLockList::applyDefaultLocks()
{
    StringArray keywords;

    // Keywords are lower-cased to match lowerName; this only adds locks and never clears existing
    // ones.
    for (const auto& word : defaultLockKeywords())
        keywords.add (word.toLowerCase());

    for (auto* row : rows)
    {
        for (const auto& word : keywords)
        {
            if (row->lowerName.contains (word))
            {
                row->lockSwitch.setToggleState (true, dontSendNotification);
                break;
            }
        }
    }

    if (content != nullptr)
        content->updateGroupToggles();
}

//==============================================================================
void ParameterLockList::searchChanged()
{
    const auto raw = searchBox.getText();

    if (content != nullptr)
    {
        // Trimmed and lower-cased so matching against lowerName ignores case and outer spaces.
        content->searchText = raw.trim().toLowerCase();

        if (content->searchText.isNotEmpty())
        {
            for (auto& group : content->groups)
            {
                const bool matches = std::any_of (group.rows.begin(), group.rows.end(),
                                                  [&] (const ParameterRowComponent* r) { return r->lowerName.contains (content->searchText); });

                // Groups holding a match are expanded so the matches show, and they stay expanded
                // after the search is cleared.
                if (matches)
                {
                    group.expanded = true;

                    if (group.header != nullptr)
                    {
                        group.header->expanded = true;
                        group.header->repaint();
                    }
                }
            }
        }

        content->updateLayout();
    }

    // Uses the raw text, so whitespace alone shows the clear button though nothing is filtered.
    clearSearchButton.setVisible (raw.isNotEmpty());
}

void ParameterLockList::clearSearch()
{
    // sendNotification runs searchChanged, which restores the unfiltered layout.
    searchBox.setText ({}, sendNotification);

    if (searchBox.isShowing())
        HostKeyboard::takeKeysFor (searchBox);
}

//==============================================================================
void ParameterLockList::regroup()
{
    // Without a plugin there are no rows; the stored presetGroups still apply at the next
    // setPlugin.
    if (content == nullptr)
        return;

    // A rebuild collapses every group and clears the selection.
    if (presetGroups.empty())
        content->buildGroups (rows);
    else
        content->buildPresetGroups (rows, presetGroups);

    resized();
}

void ParameterLockList::setPresetGroups (const std::vector<ParameterGroupEntry>& entries)
{
    presetGroups.clear();

    for (const auto& entry : entries)
        if (entry.parameter.isNotEmpty())
            presetGroups[entry.parameter.toLowerCase()] = { entry.group, entry.subgroup };

    regroup();
}

void ParameterLockList::clearPresetGroups()
{
    presetGroups.clear();
    regroup();
}

std::vector<ParameterGroupEntry> ParameterLockList::getCurrentGroups() const
{
    std::vector<ParameterGroupEntry> entries;

    if (content != nullptr)
        content->getCurrentGroups (entries);

    return entries;
}
