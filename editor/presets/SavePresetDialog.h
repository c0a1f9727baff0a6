#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The name of a new developer folder, typed in a call-out box of its own.
class FolderNameInput : public juce::Component
{
public:
    FolderNameInput();
    ~FolderNameInput() override;

    void resized() override;

    // Called with the trimmed name when it is not empty; the input then closes either way.
    std::function<void (const juce::String&)> onDone;

    void commit();

private:
    juce::TextEditor editor;
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderNameInput)
};

// Asks for the developer and the name of a new preset and passes both on; building, writing
// and reporting the preset is the owner's job. Lives in a call-out box that owns it.
class SavePresetDialog : public juce::Component
{
public:
    SavePresetDialog (PresetManager& manager, const juce::String& proposedDeveloper, const juce::String& proposedName);
    ~SavePresetDialog() override;

    void resized() override;

    // Called once with the non-empty developer and preset names, trimmed (a developer that
    // names a listed folder exactly is passed as listed).
    std::function<void (const juce::String& developer, const juce::String& name)> onSave;

    // The name proposed for a new preset: the base name without an old intensity suffix such
    // as " (12%)", then the intensity in whole percent in that form.
    static juce::String proposeName (const juce::String& baseName, double intensityPercent);

    void trySave();
    void showNewFolderInput();
    void addCategoryName (const juce::String& name);

private:
    void parentHierarchyChanged() override;

    juce::WeakReference<PresetManager> manager;
    juce::Label developerLabel { {}, "Developer:" };
    juce::ComboBox developerBox;
    juce::TextButton newFolderButton { "+ Folder" };
    juce::Label nameLabel { {}, "Preset Name:" };
    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };
    juce::Component::SafePointer<juce::CallOutBox> folderCallOut;
    bool focusPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
