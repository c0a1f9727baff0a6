#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The list of developers (headed by "Favorites") beside the presets of the chosen developer,
// with loading, stars and deletion. Lives in a call-out box that owns it; works on the preset
// folder only through the PresetManager. Message thread only.
//
// The question boxes and the favourites menu are windows of their own, so their answers can
// arrive after the browser has gone (a press on them closes the call-out box): what an answer
// confirms is captured when the question opens and carried out through the manager, and the
// browser is refreshed only while it still exists.
class PresetBrowser : public juce::Component
{
public:
    class ListModel : public juce::ListBoxModel
    {
    public:
        ~ListModel() override;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;

        juce::StringArray items;
        std::function<void (int)> onSelectionChanged;
        std::function<void (int)> onDoubleClick;
        std::function<void (int)> onRightClick;
        std::function<void (int, const juce::MouseEvent&)> onClick;
        std::function<void (int, juce::Graphics&, int, int, bool)> onPaintRow;
    };

    explicit PresetBrowser (PresetManager& manager);
    ~PresetBrowser() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (const PresetManager::Preset&)> onPresetChosen;

    // Cuts the browser off from the manager: every later action and answer does nothing.
    void detachFromManager();

    static void drawStar (juce::Graphics&, juce::Point<float> centre, float outerRadius, bool filled, juce::Colour);

private:
    using Pair = std::pair<juce::String, juce::String>; // developer, preset name

    void refresh();
    void categorySelectionChanged();
    void presetSelectionChanged (int row);
    void loadSelectedPreset();
    void confirmDelete();
    void showPresetMenu (int row);
    void confirmDeleteCategory (int row);
    void clickedPresetRow (int row, const juce::MouseEvent&);
    void selectCategory (const juce::String& preferred);
    void selectPresetRow (int row);

    bool pairForRow (int row, Pair& result) const;
    juce::StringArray selectedDeveloperNames() const;

    // The acts that questions confirm: run through the manager, then on the browser if it is
    // still there.
    static void deletePreset (juce::WeakReference<PresetManager>, juce::Component::SafePointer<PresetBrowser>, Pair);
    static void removeFavourite (juce::WeakReference<PresetManager>, juce::Component::SafePointer<PresetBrowser>, Pair);
    static void deleteCategories (juce::WeakReference<PresetManager>, juce::Component::SafePointer<PresetBrowser>,
                                  juce::StringArray names, bool selectFirstAfterwards);

    juce::WeakReference<PresetManager> manager;
    juce::String selectedCategory;
    juce::String selectedPresetName;
    int selectedPresetRow = -1;
    bool showingFavorites = false;
    std::vector<Pair> favouriteRows;
    ListModel categoryModel, presetModel;
    juce::Label developerHeader { {}, "DEVELOPER" }, presetHeader { {}, "PRESETS" };
    juce::ListBox categoryList { "categories", &categoryModel };
    juce::ListBox presetList { "presets", &presetModel };
    juce::TextButton loadButton { "Load" }, deleteButton { "Delete" };
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
