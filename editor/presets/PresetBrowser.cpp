/*
 * Shows a developer list headed by a "Favorites" row beside a preset list that holds either the
 * chosen developer's preset names or the favourite (developer, name) pairs. The two ListModels
 * forward painting, clicks and selection changes to lambdas set in the constructor. refresh
 * rebuilds both lists from the manager, and the refreshing flag drops the selection reports that
 * the rebuild itself causes. The browser's own choice lives in selectedCategory, showingFavorites,
 * selectedPresetRow and selectedPresetName; pairForRow turns a row into the pair that stars,
 * loading and deletion work on. Deletions are asked through asynchronous boxes whose answers run
 * static functions that hold only a weak manager and a safe pointer to the browser.
 */
#include "editor/presets/PresetBrowser.h"

#include "editor/MonoLookAndFeel.h"
#include "editor/presets/PresetAlerts.h"

namespace
{
// Width of the strip at the right of each preset row where the star sits; a click whose x is at or
// beyond width - 26 toggles the favourite.
constexpr int starColumnWidth = 26;
const juce::Colour starColour (0xFFFFCC00);

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// Used whenever two or more developers are about to be deleted together.
juce::String severalDevelopersMessage (int count)
{
    return "Delete " + juce::String (count) + " developers and all their presets?";
}

// The row font names the embedded typeface itself rather than the family that maps to it. The
// renderer caches glyphs by a font's description, not by its typeface: rows drawn as "Inter"
// while another look-and-feel was the default left cached outlines of another typeface under
// that description, which later rows laid out in the embedded font's metrics then drew.
juce::Font rowFont()
{
    auto& lookAndFeel = MonoLookAndFeel::getInstance();
    const juce::Font described (lookAndFeel.typefaceName, 12.0f, juce::Font::plain);

    // When the look-and-feel resolves the description to a typeface, the font is built from that
    // typeface object; otherwise the description alone is returned.
    if (auto typeface = lookAndFeel.getTypefaceForFont (described))
        return juce::Font (typeface).withHeight (12.0f);

    return described;
}

void dismissEnclosingCallOut (juce::Component& component)
{
    // Does nothing when the component is not inside a call-out box.
    if (auto* box = component.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
} // namespace

//==============================================================================
PresetBrowser::ListModel::~ListModel() = default;

int PresetBrowser::ListModel::getNumRows()
{
    return items.size();
}

void PresetBrowser::ListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row outside items is left blank.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (selected)
    {
        g.setColour (juce::Colour (0xFF2979FF).withAlpha (0.45f));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.setFont (rowFont());
    // The text stops 32 pixels short of the right edge to leave room for the star; jmax keeps a
    // very narrow row from getting a negative width.
    g.drawText (items[row], 6, 0, juce::jmax (0, width - 32), height, juce::Justification::centredLeft, true);

    // Runs after the highlight and the text, so the star is drawn on top of both.
    if (onPaintRow)
        onPaintRow (row, g, width, height, selected);
}

void PresetBrowser::ListModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0)
        return;

    // A right click goes only to onRightClick, so the favourite toggle and the selection recording
    // in onClick never see it.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (row);
    }
    else if (onClick)
    {
        onClick (row, e);
    }
}

void PresetBrowser::ListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick (row);
}

void PresetBrowser::ListModel::selectedRowsChanged (int lastRowSelected)
{
    // A report of -1, when the list has no selection left, is not passed on.
    if (lastRowSelected >= 0 && onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

//==============================================================================
PresetBrowser::PresetBrowser (PresetManager& m) : manager (&m)
{
    const auto& typefaceName = MonoLookAndFeel::getInstance().typefaceName;

    // Both column headers share one bold font, colour and centring.
    for (auto* header : { &developerHeader, &presetHeader })
    {
        header->setFont (juce::Font (typefaceName, "Bold", 10.5f));
        header->setColour (juce::Label::textColourId, juce::Colour (0xFFADD8E6));
        header->setJustificationType (juce::Justification::centred);
    }

    for (auto* list : { &categoryList, &presetList })
    {
        list->setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF242424));
        list->setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF444444));
        list->setOutlineThickness (1);
        list->setRowHeight (22);
    }

    // Only the developer list allows several rows at once, so that several developers can be
    // deleted together; the preset list stays single-selection.
    categoryList.setMultipleSelectionEnabled (true);

    // The row is ignored, because categorySelectionChanged reads the whole selection from the
    // list.
    categoryModel.onSelectionChanged = [this] (int) { categorySelectionChanged(); };
    categoryModel.onRightClick = [this] (int row) { confirmDeleteCategory (row); };
    categoryModel.onPaintRow = [] (int row, juce::Graphics& g, int width, int height, bool)
    {
        // Row 0 is the "Favorites" entry and gets a smaller filled star as its mark.
        if (row == 0)
            drawStar (g, { (float) width - 13.0f, (float) height / 2.0f }, 5.0f, true, starColour.withAlpha (0.85f));
    };

    presetModel.onSelectionChanged = [this] (int row) { presetSelectionChanged (row); };
    presetModel.onDoubleClick = [this] (int) { loadSelectedPreset(); };
    presetModel.onRightClick = [this] (int row) { showPresetMenu (row); };
    presetModel.onClick = [this] (int row, const juce::MouseEvent& e) { clickedPresetRow (row, e); };
    // A favourite gets a filled star and any other preset a faint outline, both centred 13 pixels
    // from the right, in the middle of the starColumnWidth strip that takes the clicks.
    presetModel.onPaintRow = [this] (int row, juce::Graphics& g, int width, int height, bool)
    {
        Pair pair;

        if (manager == nullptr || ! pairForRow (row, pair))
            return;

        const bool favourite = manager->isFavorite (pair.first, pair.second);
        drawStar (g, { (float) width - 13.0f, (float) height / 2.0f }, 6.0f, favourite,
                  favourite ? starColour : juce::Colours::white.withAlpha (0.22f));
    };

    loadButton.onClick = [this] { loadSelectedPreset(); };
    deleteButton.onClick = [this] { confirmDelete(); };

    addAndMakeVisible (developerHeader);
    addAndMakeVisible (categoryList);
    addAndMakeVisible (presetHeader);
    addAndMakeVisible (presetList);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (deleteButton);

    // With no developer selected yet, refresh leaves the preset list empty.
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // The lists go before their models; neither may call back into a half-destroyed browser.
    categoryList.setModel (nullptr);
    presetList.setModel (nullptr);
}

void PresetBrowser::detachFromManager()
{
    // Every method checks manager for null, and the static answer functions act on the browser
    // only while its manager equals theirs, so a detached browser is never refreshed by a late
    // answer.
    manager = nullptr;
}

//==============================================================================
void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (MonoLookAndFeel::getInstance().getThemeBackgroundColour());
}

void PresetBrowser::resized()
{
    // The button row takes 26 pixels at the bottom, the headers 16 at the top, and the developer
    // column 160 pixels at the left.
    auto area = getLocalBounds().withTrimmedLeft (6).withTrimmedRight (6).withTrimmedTop (5).withTrimmedBottom (5);

    auto buttons = area.removeFromBottom (26);
    loadButton.setBounds (buttons.removeFromLeft (80).reduced (1));
    buttons.removeFromLeft (6);
    deleteButton.setBounds (buttons.removeFromLeft (80).reduced (1));
    area.removeFromBottom (4);

    auto headers = area.removeFromTop (16);
    developerHeader.setBounds (headers.removeFromLeft (160));
    presetHeader.setBounds (headers);

    categoryList.setBounds (area.removeFromLeft (160));
    area.removeFromLeft (4);
    presetList.setBounds (area);
}

// Ten points alternate between the outer radius and 0.42 of it, 36 degrees apart, starting
// straight up: i = 0 lies at angle -90 degrees, at (centre.x, centre.y - outerRadius), and i = 1
// at -54 degrees on the inner radius.
void PresetBrowser::drawStar (juce::Graphics& g, juce::Point<float> centre, float outerRadius, bool filled, juce::Colour colour)
{
    juce::Path star;

    for (int i = 0; i < 10; ++i)
    {
        const auto angle = (float) i * juce::MathConstants<float>::pi / 5.0f - juce::MathConstants<float>::halfPi;
        const auto radius = (i % 2 == 0) ? outerRadius : outerRadius * 0.42f;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (i == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();
    g.setColour (colour);

    // An unfilled star is drawn as a one-pixel outline.
    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.0f));
}

//==============================================================================
void PresetBrowser::refresh()
{
    // Shrinking a list's rows reports a selection change of its own: nothing of it is ours.
    const juce::ScopedValueSetter<bool> guard (refreshing, true);

    // Row 0 is always "Favorites" and developer i sits at row i + 1; selectedDeveloperNames and
    // selectCategory depend on this offset.
    categoryModel.items = { "Favorites" };

    if (manager != nullptr)
        categoryModel.items.addArray (manager->getCategories());

    categoryList.updateContent();
    categoryList.repaint();

    presetModel.items.clear();
    favouriteRows.clear();

    if (manager != nullptr)
    {
        // When no developer is chosen and favourites are not shown, the preset list stays empty.
        if (! showingFavorites)
        {
            if (selectedCategory.isNotEmpty())
                presetModel.items = manager->getPresetNames (selectedCategory);
        }
        else
        {
            // favouriteRows runs parallel to the preset items, so row n's pair is
            // favouriteRows[n]; the row text is "name  [developer]".
            for (auto& pair : manager->getFavoritePresets())
            {
                favouriteRows.push_back (pair);
                presetModel.items.add (pair.second + "  [" + pair.first + "]");
            }
        }
    }

    presetList.updateContent();

    // The list keeps a highlighted row index across new content, where another preset now
    // stands: with nothing recorded as selected, nothing may stay highlighted either.
    if (selectedPresetRow < 0)
        presetList.deselectAllRows();

    presetList.repaint();
}

void PresetBrowser::categorySelectionChanged()
{
    // Ignores the reports that refresh and the guarded list updates cause.
    if (refreshing)
        return;

    // Any change in the developer selection drops the chosen preset.
    selectedPresetRow = -1;
    selectedPresetName.clear();

    const auto count = categoryList.getNumSelectedRows();

    if (count == 0)
    {
        showingFavorites = false;
        selectedCategory.clear();
        refresh();
    }
    else if (count == 1)
    {
        const auto row = categoryList.getSelectedRow (0);

        // A selected row outside the items leaves the state as it is.
        if (! juce::isPositiveAndBelow (row, categoryModel.items.size()))
            return;

        // Row 0 switches to the favourites view with no developer; any other row chooses its
        // developer.
        showingFavorites = row == 0;
        selectedCategory = row == 0 ? juce::String() : categoryModel.items[row];
        refresh();
    }
    else
    {
        // Several selected developers only serve deletion: the preset list is emptied and nothing
        // can be loaded, and its update is guarded because shrinking the rows reports a selection
        // change.
        showingFavorites = false;
        selectedCategory.clear();
        presetModel.items.clear();
        favouriteRows.clear();
        {
            const juce::ScopedValueSetter<bool> guard (refreshing, true);
            presetList.updateContent();
        }
        presetList.repaint();
        presetList.deselectAllRows();
    }
}

void PresetBrowser::presetSelectionChanged (int row)
{
    if (refreshing)
        return;

    selectPresetRow (row);
}

void PresetBrowser::selectPresetRow (int row)
{
    // In the favourites view only the row is kept, because a favourite row's text is not a preset
    // name; pairForRow finds its pair through favouriteRows.
    selectedPresetRow = row;

    if (! showingFavorites && juce::isPositiveAndBelow (row, presetModel.items.size()))
        selectedPresetName = presetModel.items[row];
}

// Returns false for a row out of range, and outside the favourites view whenever no single
// developer is chosen.
bool PresetBrowser::pairForRow (int row, Pair& result) const
{
    if (showingFavorites)
    {
        if (! juce::isPositiveAndBelow (row, (int) favouriteRows.size()))
            return false;

        result = favouriteRows[(size_t) row];
        return true;
    }

    if (selectedCategory.isEmpty() || ! juce::isPositiveAndBelow (row, presetModel.items.size()))
        return false;

    result = { selectedCategory, presetModel.items[row] };
    return true;
}

juce::StringArray PresetBrowser::selectedDeveloperNames() const
{
    juce::StringArray names;

    // Starts at row 1 so that "Favorites" is never counted as a developer.
    for (int row = 1; row < categoryModel.items.size(); ++row)
        if (categoryList.isRowSelected (row))
            names.add (categoryModel.items[row]);

    return names;
}

//==============================================================================
void PresetBrowser::loadSelectedPreset()
{
    if (selectedPresetRow < 0 || ! onPresetChosen || manager == nullptr)
        return;

    Pair pair;

    if (showingFavorites)
    {
        if (! pairForRow (selectedPresetRow, pair))
            return;
    }
    else
    {
        // The name recorded at selection is used, not the row's current text.
        if (selectedCategory.isEmpty() || selectedPresetName.isEmpty())
            return;

        pair = { selectedCategory, selectedPresetName };
    }

    PresetManager::Preset preset;

    // A preset that fails to load is left without any message.
    if (! manager->loadPreset (pair.first, pair.second, preset))
        return;

    // Tells, after the call, whether the browser still exists before its call-out box is looked
    // for.
    juce::Component::SafePointer<PresetBrowser> self (this);
    auto chosen = onPresetChosen; // the owner may close the browser from inside the call
    chosen (preset);

    if (self != nullptr)
        dismissEnclosingCallOut (*this);
}

void PresetBrowser::clickedPresetRow (int row, const juce::MouseEvent& e)
{
    // A click on a row that was highlighted already changes no selection, so the list reports
    // nothing: record it here, so that the highlighted row is always the selected one.
    if (presetList.isRowSelected (row))
        selectPresetRow (row);

    Pair pair;

    // For example, in a list 300 pixels wide only clicks at x 274 or more toggle the star; clicks
    // further left just select.
    if (e.x < presetList.getWidth() - starColumnWidth || manager == nullptr || ! pairForRow (row, pair))
        return;

    manager->setFavorite (pair.first, pair.second, ! manager->isFavorite (pair.first, pair.second));
    presetList.repaint();

    // In the favourites view an unstarred preset has to leave the list, so the rows are rebuilt.
    if (showingFavorites)
        refresh();
}

void PresetBrowser::showPresetMenu (int row)
{
    // The right-clicked row becomes the browser's selected row before the menu or the question
    // opens.
    selectPresetRow (row);

    Pair pair;

    if (! pairForRow (row, pair))
        return;

    // The answer can arrive after the browser is gone, so the manager, this pointer and the pair
    // are captured by value.
    const juce::Component::SafePointer<PresetBrowser> self (this);

    if (showingFavorites)
    {
        // In the favourites view the menu only removes the star; no file is deleted.
        juce::PopupMenu menu;
        menu.addItem (1, "Remove from Favorites");
        menu.showMenuAsync (juce::PopupMenu::Options(), [m = manager, self, pair] (int result)
        {
            if (result == 1)
                removeFavourite (m, self, pair);
        });
        return;
    }

    presetalerts::askQuestion ("Delete Preset", "Are you sure you want to delete " + quoted (presetModel.items[row]) + "?",
                               "Delete", "Cancel", [m = manager, self, pair] { deletePreset (m, self, pair); }, this);
}

void PresetBrowser::confirmDeleteCategory (int row)
{
    // The Favorites row and rows out of range cannot be deleted.
    if (row == 0 || ! juce::isPositiveAndBelow (row, categoryModel.items.size()))
        return;

    const auto selectedNames = selectedDeveloperNames();
    const auto clicked = categoryModel.items[row];
    // All selected developers are deleted only when the right-clicked row is one of two or more
    // selected; a right click on an unselected row deletes that developer alone, whatever else is
    // selected.
    const bool several = selectedNames.size() > 1 && categoryList.isRowSelected (row);
    const juce::Component::SafePointer<PresetBrowser> self (this);

    if (several)
    {
        // Click-only confirmation: Return and Escape answer with Cancel.
        presetalerts::askQuestion ("Delete Developer", severalDevelopersMessage (selectedNames.size()), "Delete", "Cancel",
                                   [m = manager, self, selectedNames] { deleteCategories (m, self, selectedNames, true); },
                                   this, presetalerts::Confirmation::byClickOnly);
        return;
    }

    presetalerts::askQuestion ("Delete Developer", "Delete developer " + quoted (clicked) + " and all its presets?",
                               "Delete", "Cancel",
                               [m = manager, self, clicked] { deleteCategories (m, self, { clicked }, false); },
                               this, presetalerts::Confirmation::byClickOnly);
}

void PresetBrowser::confirmDelete()
{
    const juce::Component::SafePointer<PresetBrowser> self (this);
    Pair pair;

    if (showingFavorites)
    {
        // In the favourites view a selected row is a favourite: removing it deletes no file.
        if (selectedPresetRow >= 0 && pairForRow (selectedPresetRow, pair))
            presetalerts::askQuestion ("Remove from Favorites",
                                       "Remove " + quoted (presetModel.items[selectedPresetRow]) + " from your favorites?",
                                       "Remove", "Cancel", [m = manager, self, pair] { removeFavourite (m, self, pair); }, this);
        return;
    }

    // A preset chosen under a single developer is what the Delete button removes first.
    if (selectedPresetRow >= 0 && selectedPresetName.isNotEmpty() && selectedCategory.isNotEmpty())
    {
        pair = { selectedCategory, selectedPresetName };
        presetalerts::askQuestion ("Delete Preset", "Are you sure you want to delete " + quoted (selectedPresetName) + "?",
                                   "Delete", "Cancel", [m = manager, self, pair] { deletePreset (m, self, pair); }, this);
        return;
    }

    // With no preset chosen, the button falls back to the selected developers, as after a multiple
    // selection that left the preset list empty.
    const auto names = selectedDeveloperNames();

    if (names.isEmpty())
        return; // nothing that a confirmation could delete

    presetalerts::askQuestion ("Delete Developer",
                               names.size() < 2 ? juce::String ("Delete this developer and all its presets?")
                                                : severalDevelopersMessage (names.size()),
                               "Delete", "Cancel", [m = manager, self, names] { deleteCategories (m, self, names, true); },
                               this, presetalerts::Confirmation::byClickOnly);
}

//==============================================================================
void PresetBrowser::deletePreset (juce::WeakReference<PresetManager> m, juce::Component::SafePointer<PresetBrowser> browser, Pair pair)
{
    // With the manager gone the answer does nothing.
    if (m == nullptr)
        return;

    m->deletePreset (pair.first, pair.second);

    // The browser is updated only while it exists and still uses this same manager.
    if (browser != nullptr && browser->manager.get() == m.get())
    {
        browser->selectedPresetName.clear();
        browser->selectedPresetRow = -1;
        // Re-selects the deleted preset's developer, or the first one when it is no longer listed.
        browser->selectCategory (pair.first);
    }
}

void PresetBrowser::removeFavourite (juce::WeakReference<PresetManager> m, juce::Component::SafePointer<PresetBrowser> browser, Pair pair)
{
    if (m == nullptr)
        return;

    m->setFavorite (pair.first, pair.second, false);

    if (browser != nullptr && browser->manager.get() == m.get())
    {
        // With the row cleared, refresh also drops the list's highlight.
        browser->selectedPresetRow = -1;
        browser->refresh();
    }
}

void PresetBrowser::deleteCategories (juce::WeakReference<PresetManager> m, juce::Component::SafePointer<PresetBrowser> browser,
                                      juce::StringArray names, bool selectFirstAfterwards)
{
    if (m == nullptr)
        return;

    for (auto& name : names)
        m->deleteCategory (name);

    if (browser == nullptr || browser->manager.get() != m.get())
        return;

    if (selectFirstAfterwards)
    {
        // Selects the first remaining developer, or the favourites view when none are left.
        browser->selectCategory ({});
        return;
    }

    // A single developer deleted by a right click: nothing stays chosen or highlighted.
    browser->selectedCategory.clear();
    browser->selectedPresetName.clear();
    browser->selectedPresetRow = -1;
    browser->showingFavorites = false;
    {
        // Guarded so that the deselection's own report does not run categorySelectionChanged.
        const juce::ScopedValueSetter<bool> guard (browser->refreshing, true);
        browser->categoryList.deselectAllRows();
    }
    browser->refresh();
}

void PresetBrowser::selectCategory (const juce::String& preferred)
{
    // A detached browser finds no developers and falls through to the favourites view.
    const auto categories = manager != nullptr ? manager->getCategories() : juce::StringArray();
    selectedPresetRow = -1;
    selectedPresetName.clear();

    if (! categories.isEmpty())
    {
        // For example, with developers {"A", "B"} and preferred "B" the index is 1, so list row 2
        // is selected; an empty or unknown preferred gives 0.
        const auto index = preferred.isNotEmpty() && categories.contains (preferred) ? categories.indexOf (preferred) : 0;
        showingFavorites = false;
        selectedCategory = categories[index];
        refresh();
        // Refresh runs first with the new state set; selecting the row without scrolling then
        // reports a change whenever the selection differs, and categorySelectionChanged arrives at
        // the same state and refreshes again.
        categoryList.selectRow (index + 1, true, true);
        return;
    }

    // With no developers at all, the Favorites row is selected and scrolled into view.
    showingFavorites = true;
    selectedCategory.clear();
    refresh();
    categoryList.selectRow (0, false, true);
}
