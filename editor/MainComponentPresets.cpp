// The main component's preset actions: capturing the current setup as a preset, saving it new
// or over the current one, applying a preset (which reloads its plug-in), the random picks and
// the preset browser's call-out box.
#include "editor/MainComponent.h"

#include "editor/presets/PresetActions.h"
#include "engine/VellmoxProcessor.h"
#include "editor/presets/PresetAlerts.h"
#include "editor/presets/PresetBrowser.h"
#include "editor/presets/SavePresetDialog.h"

using namespace juce;

namespace
{
// The status line after a save: name "Warm" in category "Lab" gives "Saved: Warm  [Lab]".
String savedStatus (const String& name, const String& category)
{
    return "Saved: " + name + "  [" + category + "]";
}

// Used by both save paths. The flag picks the message, so a plug-in that threw is not reported as
// a file that could not be written.
void showSaveFailed (bool pluginStateFailed)
{
    // A preset without the plug-in's sound is never written, least of all over a good one.
    presetalerts::showWarning ("Save Failed", pluginStateFailed ? "The plugin failed while giving its state; nothing was saved."
                                                                : "Could not write preset file.");
}
} // namespace

// Captures the current setup: plug-in path, intensity, locked indices, groups, the hosted
// instance's state and identity, the content size and the theme colour. Without a hosted instance,
// the state, class and uid stay as a default-constructed Preset has them, and the flag stays
// false.
PresetManager::Preset MainComponent::buildPreset (bool* pluginStateFailed)
{
    PresetManager::Preset p;

    // Reset first, so the caller also reads false when no instance is hosted and the state is
    // never asked for.
    if (pluginStateFailed != nullptr)
        *pluginStateFailed = false;

    p.pluginPath = pluginFile;
    // The dragger holds a percentage and a preset stores a fraction: 3.0 becomes 0.03, which
    // applyPreset multiplies back by 100.
    p.intensity = (float) (intensityDragger.value / 100.0);

    for (auto index : lockList.getLockedIndices())
        p.lockedParams.push_back (index);

    // Groups are written only while the panel holds groups from a preset. Otherwise the list stays
    // empty, and applying this preset later clears the panel's preset groups.
    if (! lockList.presetGroups.empty())
        p.parameterGroups = lockList.getCurrentGroups();

    if (auto* instance = pluginSlot->instance.get())
    {
        // A false result means the plug-in failed giving its state. Through the flag, the callers
        // then write nothing.
        const bool stateRead = presetactions::readStateAsBase64 (*instance, p.synthStateBase64);

        if (pluginStateFailed != nullptr)
            *pluginStateFailed = ! stateRead;
        const auto description = instance->getPluginDescription();
        p.pluginClass = description.name;
        p.pluginClassUid = description.uniqueId;
    }

    p.windowWidth = getWidth();
    p.windowHeight = getHeight();
    // Runs before customColour is read, so any theme the shared look-and-feel picked up from
    // another editor is what gets stored.
    adoptThemeIfChangedElsewhere();
    p.customColor = customColour.getARGB();
    return p;
}

// Opens the save dialog in a call-out box on the Save New button. The proposed category is the
// manufacturer, or the plug-in name when there is none. The proposed name is built from the
// current preset name, or the plug-in name, and the intensity. The dialog's choice goes through
// savePresetAs, which asks before replacing a file.
void MainComponent::saveNewPreset()
{
    // Saving needs a hosted instance to take the state from, as overwriting does.
    if (pluginName.isEmpty() || pluginSlot->instance == nullptr)
        return;

    const auto category = manufacturerName.isNotEmpty() ? manufacturerName : pluginName;
    const auto base = presetName.isNotEmpty() ? presetName : pluginName;
    auto dialog = std::make_unique<SavePresetDialog> (presetManager, category, SavePresetDialog::proposeName (base, intensityDragger.value));

    // The dialog can outlive this component, so the callback holds a SafePointer and does nothing
    // once the editor is gone.
    dialog->onSave = [safe = SafePointer<MainComponent> (this)] (const String& developer, const String& name)
    {
        if (safe != nullptr)
            safe->savePresetAs (developer, name);
    };

    // Only one save box is open at a time: an earlier one is dismissed before the new box is
    // launched and remembered.
    if (saveCallOut != nullptr)
        saveCallOut->dismiss();

    saveCallOut = &CallOutBox::launchAsynchronously (std::move (dialog), saveNewButton.getScreenBounds(), nullptr);
}

// Writes a new preset under category and name, asking first when a file of that name already
// exists. After a successful write, that file becomes the current preset that Overwrite targets.
void MainComponent::savePresetAs (const String& category, const String& name)
{
    // The save runs either now or later from the question's answer. It therefore captures copies
    // of the strings and a SafePointer, and it checks the component and the instance again when it
    // runs.
    auto save = [safe = SafePointer<MainComponent> (this), category, name]
    {
        auto* self = safe.getComponent();

        if (self == nullptr || self->pluginSlot->instance == nullptr)
            return;

        bool stateFailed = false;
        auto p = self->buildPreset (&stateFailed);
        p.name = name;
        p.category = category;
        const auto file = self->presetManager.getPresetFile (category, name);

        // Thanks to the short-circuit, a plug-in that threw giving its state stops the save before
        // savePreset is reached, so nothing is written.
        if (stateFailed || ! self->presetManager.savePreset (p))
        {
            showSaveFailed (stateFailed);
            return;
        }

        self->presetName = name;
        self->presetCategory = category;
        // The folder and stem of the file actually written are recorded, so a later Overwrite goes
        // to this file by path, not by mapping the name again.
        self->presetFolder = file.getParentDirectory().getFileName();
        self->presetFileName = file.getFileNameWithoutExtension();
        // Overwrite is enabled only after a successful write, because only then is there a file to
        // overwrite.
        self->overwriteButton.setEnabled (true);
        self->statusLabel.setText (savedStatus (name, category), dontSendNotification);
    };

    // A new preset never replaces another one silently.
    if (presetManager.getPresetFile (category, name).exists())
    {
        presetalerts::askQuestion ("Overwrite Preset", "Overwrite \"" + name + "\"?", "Overwrite", "Cancel", save);
        return;
    }

    save();
}

// With a listed folder, the path is built from the presets directory, the folder, the file name
// and ".xml": folder "Lab" and file "Warm" give <presets>/Lab/Warm.xml. Without a folder, the
// manager maps the category and name to a file.
bool MainComponent::currentPresetFileExists()
{
    const auto file = presetFolder.isNotEmpty()
                          ? File (presetManager.getPresetsDirectory().getFullPathName() + File::getSeparatorString() + presetFolder
                                  + File::getSeparatorString() + presetFileName + ".xml")
                          : presetManager.getPresetFile (presetCategory, presetName);

    // An empty presetName counts as no current preset even when a file exists at the path, and it
    // also clears the remaining fields.
    if (presetName.isNotEmpty() && file.existsAsFile())
        return true;

    presetName.clear();
    presetCategory.clear();
    presetFolder.clear();
    presetFileName.clear();
    overwriteButton.setEnabled (false);
    return false;
}

// Asks before replacing the current preset's file. The check first makes sure the file still
// exists, and if it is gone the same call disables Overwrite. The callback captures the name and
// category as they are when the question opens.
void MainComponent::overwritePreset()
{
    if (pluginSlot->instance == nullptr || presetName.isEmpty() || presetCategory.isEmpty() || ! currentPresetFileExists())
        return;

    presetalerts::askQuestion ("Overwrite Preset", "Overwrite \"" + presetName + "\"?", "Overwrite", "Cancel",
                               [safe = SafePointer<MainComponent> (this), name = presetName, category = presetCategory]
                               {
                                   if (safe != nullptr)
                                       safe->saveCurrentPreset (name, category);
                               });
}

// Rebuilds the preset from the current setup and writes it to the current preset's file, then
// shows either the saved status or the failure.
void MainComponent::saveCurrentPreset (const String& name, const String& category)
{
    // The preset may have been deleted while its question was open.
    if (pluginSlot->instance == nullptr || ! currentPresetFileExists())
        return;

    bool stateFailed = false;
    auto p = buildPreset (&stateFailed);
    p.name = name;
    p.category = category;

    // The file the preset came from, also where its own name and category would name another.
    const bool saved = ! stateFailed
                       && (presetFolder.isNotEmpty() ? presetManager.savePresetOver (presetFolder, presetFileName, p)
                                                     : presetManager.savePreset (p));

    // saved is false both when the state failed and when the write failed; stateFailed decides
    // which message the user sees.
    if (saved)
        statusLabel.setText (savedStatus (name, category), dontSendNotification);
    else
        showSaveFailed (stateFailed);
}

// Picks one candidate uniformly: nextInt(n) gives 0 to n-1, so five candidates give an index from
// 0 to 4. Both callers return early on an empty list, which would leave no index to pick. A preset
// that fails to load leaves everything as it was.
void MainComponent::applyRandomPick (const PresetManager::FavoriteList& candidates)
{
    Random random;
    const auto& pick = candidates[(size_t) random.nextInt ((int) candidates.size())];
    PresetManager::Preset p;

    if (presetManager.loadPreset (pick.first, pick.second, p))
        applyPreset (p);
}

void MainComponent::loadRandomFavourite()
{
    // Each favourite is a category and name pair, the same form that loadPreset takes.
    const auto favourites = presetManager.getFavoritePresets();

    if (favourites.empty())
    {
        statusLabel.setText ("No favorites saved yet", dontSendNotification);
        return;
    }

    applyRandomPick (favourites);
}

void MainComponent::loadRandomPreset()
{
    PresetManager::FavoriteList all;

    // Every listed preset is gathered into one list first, so each preset has the same chance,
    // whatever the size of its category.
    for (auto& category : presetManager.getCategories())
        for (auto& name : presetManager.getPresetNames (category))
            all.emplace_back (category, name);

    if (all.empty())
    {
        statusLabel.setText ("No presets saved yet", dontSendNotification);
        return;
    }

    applyRandomPick (all);
}

// Finds the preset's plug-in type in the scan database and loads it into the slot. It then
// restores the intensity, the plug-in's state, the groups and the locks, embeds the editor, and
// updates the status, the buttons, the theme and the processor's state.
void MainComponent::applyPreset (const PresetManager::Preset& p)
{
    // A choice that arrives after the user closed the editor loads nothing.
    if (editorWindowHidden())
        return;

    // Guards against a second load starting during this one. The ScopedValueSetter below holds
    // isLoading true for the whole load and restores it on every return.
    if (isLoading)
    {
        presetalerts::showWarning ("Loading in Progress", "Only one plugin can be loaded at a time. Please wait.");
        return;
    }

    scanDatabase.loadKnownPlugins();
    const auto types = scanDatabase.knownList.getTypes();
    const auto* found = presetactions::findPluginType (types, p);

    if (found == nullptr)
    {
        presetalerts::showWarning ("Preset Load Failed", "Plugin not found in scanned database:\n" + p.pluginPath
                                                             + "\n\nScan this plugin from the plugin browser first, then reload the preset.");
        return;
    }

    const auto type = *found;
    const ScopedValueSetter<bool> loading (isLoading, true);
    // The old editor is removed before loadFromDescription replaces the instance it belongs to.
    removeHostedEditor();

    String error;

    if (! pluginSlot->loadFromDescription (type, error))
    {
        // The previous plug-in is gone: the status must not name it any more.
        statusLabel.setText ("Error: " + error, dontSendNotification);
        presetalerts::showWarning ("Plugin Load Failed", error);
        // With no editor left, the content size and the layout are computed again.
        updateContentSize();
        resized();
        // The histories went with the unloaded plug-in.
        updateUndoRedoButtons();
        return;
    }

    auto* instance = pluginSlot->instance.get();
    processor.hostedDescription = type;
    processor.hasHostedPlugin = true;
    pluginFile = p.pluginPath;
    pluginName = presetactions::pluginFileStem (type.fileOrIdentifier);
    presetName = p.name;
    presetCategory = p.category;
    // The listed folder and file name are where the preset was found, and they are what Overwrite
    // writes. They can differ from the preset's own name and category.
    presetFolder = p.listedCategory;
    presetFileName = p.listedName;
    manufacturerName = instance->getPluginDescription().manufacturerName;

    // The fraction goes back to a percentage and is clamped: 0.03 shows as 3. Passing notify false
    // keeps onChange from firing, because the engine's intensity is set directly on the next line.
    intensityDragger.setValue (jlimit (0.0, 100.0, (double) p.intensity * 100.0), false);
    mutationEngine->intensity = jlimit (0.0f, 1.0f, p.intensity);

    // Audio stays suspended while the state, groups and locks change, and resumes once the panel
    // holds the new instance.
    pluginSlot->suspendAudio();
    bool stateRefused = false;

    if (p.synthStateBase64.isNotEmpty())
        stateRefused = presetactions::applyStateFromBase64 (*instance, p.synthStateBase64) == presetactions::StateTransfer::pluginThrew;

    // A preset without groups clears the groups of an earlier preset instead of keeping them.
    if (p.parameterGroups.empty())
        lockList.clearPresetGroups();
    else
        lockList.setPresetGroups (p.parameterGroups);

    lockList.setPlugin (instance);
    lockList.setLockedIndices (p.lockedParams);
    pluginSlot->resumeAudio();
    // Marks the panel as built for the instance that is now hosted.
    lockListGeneration = pluginSlot->instanceGeneration;

    embedHostedEditor();

    if (stateRefused)
    {
        // The plug-in runs with a sound of its own, not the preset's: an Overwrite now would
        // replace the preset with it.
        presetName.clear();
        presetCategory.clear();
        presetFolder.clear();
        presetFileName.clear();
        statusLabel.setText ("Error: " + pluginName + " failed while taking the preset's state", dontSendNotification);
        presetalerts::showWarning ("Preset Load Failed", "The plugin failed while taking the preset's state.");
    }
    else
    {
        showLoadedStatus (p.name.isNotEmpty() ? "Preset: " + p.name + "  [" + pluginName + "]" : "Loaded: " + pluginName);
    }

    dieButton.setEnabled (true);
    saveNewButton.setEnabled (true);
    // Overwrite stays off after a refused state, because presetName was cleared above, and it also
    // stays off for a preset without a name.
    overwriteButton.setEnabled (presetName.isNotEmpty());
    updateUndoRedoButtons();

    // A stored colour of 0 means none. Any other colour is applied fully opaque: 0x002A1742
    // becomes 0xFF2A1742.
    if (p.customColor != 0)
        setThemeColour (Colour (p.customColor).withAlpha (1.0f));

    repaint();

    // A host save after the editor has closed must find this preset's locks and colour.
    pushStateToProcessor();
}

// Shows the preset browser in a call-out box on the Presets button, closing any earlier one first.
// Choosing a preset closes the box and then applies the preset.
void MainComponent::openPresetBrowser()
{
    closePresetBrowser();

    auto browser = std::make_unique<PresetBrowser> (presetManager);
    browser->onPresetChosen = [safe = SafePointer<MainComponent> (this)] (const PresetManager::Preset& preset)
    {
        if (auto* self = safe.getComponent())
        {
            self->closePresetBrowser();
            self->applyPreset (preset);
        }
    };
    browser->setSize (500, 400);

    auto& box = CallOutBox::launchAsynchronously (std::move (browser), presetsButton.getScreenBounds(), nullptr);
    presetCallOut = &box;

    // The outside-click hook needs the box's native window, so a box without a peer gets no hook.
    if (box.getPeer() != nullptr)
        outsideClickHook = installOutsideClickHook (&box, [safe = SafePointer<MainComponent> (this)]
        {
            if (auto* self = safe.getComponent())
                self->closePresetBrowser();
        });
}

// Removes the hook before the box is dismissed, and clears both pointers, so a second call finds
// nothing left to do.
void MainComponent::closePresetBrowser()
{
    if (outsideClickHook != nullptr)
    {
        removeOutsideClickHook (outsideClickHook);
        outsideClickHook = nullptr;
    }

    if (auto* box = presetCallOut.getComponent())
    {
        // Until the box deletes it, the browser no longer works on this editor's manager.
        for (auto* child : box->getChildren())
            if (auto* browser = dynamic_cast<PresetBrowser*> (child))
                browser->detachFromManager();

        box->dismiss();
    }

    presetCallOut = nullptr;
}
