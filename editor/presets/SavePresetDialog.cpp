/*
 * Provides two call-out contents for saving presets: a one-line folder-name input and the save
 * dialog, with an editable developer combo box, a name editor, a New Folder button, Save and
 * Cancel. The dialog fills the box from the manager's categories and proposes a developer and
 * name; Save or Return checks both, hands them to onSave and closes the enclosing call-out. New
 * Folder opens a FolderNameInput in a second call-out whose answer comes back through a safe
 * pointer into addCategoryName, and folderCallOut is kept so that this call-out can be closed when
 * it is replaced or the dialog goes. proposeName gives a name with a percentage suffix.
 */
#include "editor/presets/SavePresetDialog.h"

#include "editor/MonoLookAndFeel.h"
#include "editor/presets/PresetAlerts.h"

namespace
{
void dismissEnclosingCallOut (juce::Component& component)
{
    if (auto* box = component.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// Shared by the folder input and the dialog's name editor, so both use the same font, placeholder
// colour and key handling.
void setUpNameEditor (juce::TextEditor& editor, const juce::String& placeholder)
{
    editor.setMultiLine (false);
    editor.setTextToShowWhenEmpty (placeholder, juce::Colour (0xFF808080));
    editor.setFont (juce::Font (MonoLookAndFeel::getInstance().typefaceName, 12.0f, juce::Font::plain));
    // Escape closes the call-out box around the editor; Return still reaches onReturnKey.
    editor.setEscapeAndReturnKeysConsumed (false);
}

juce::Rectangle<int> buttonInset (juce::Rectangle<int> area)
{
    return area.reduced (2, 1);
}
} // namespace

//==============================================================================
FolderNameInput::FolderNameInput()
{
    // Return and the OK button both commit.
    setUpNameEditor (editor, "NEW FOLDER NAME...");
    editor.onReturnKey = [this] { commit(); };
    okButton.onClick = [this] { commit(); };

    addAndMakeVisible (editor);
    addAndMakeVisible (okButton);
    setSize (240, 46);
}

FolderNameInput::~FolderNameInput() = default;

void FolderNameInput::resized()
{
    auto area = getLocalBounds().withTrimmedLeft (6).withTrimmedRight (6).withTrimmedTop (8).withTrimmedBottom (8);
    okButton.setBounds (area.removeFromRight (42).reduced (1, 0));
    area.removeFromRight (4);
    editor.setBounds (area);
}

void FolderNameInput::commit()
{
    // An empty or all-space name, or a missing onDone, just closes the call-out with nothing
    // reported.
    const auto name = editor.getText().trim();

    if (name.isNotEmpty() && onDone)
    {
        juce::Component::SafePointer<FolderNameInput> self (this);
        // onDone is copied because the call can destroy this input, and with it the function being
        // run; self tells whether anything is left to dismiss.
        auto done = onDone;
        done (name);

        if (self == nullptr)
            return;
    }

    dismissEnclosingCallOut (*this);
}

//==============================================================================
SavePresetDialog::SavePresetDialog (PresetManager& m, const juce::String& proposedDeveloper, const juce::String& proposedName)
    : manager (&m)
{
    const auto& typefaceName = MonoLookAndFeel::getInstance().typefaceName;

    for (auto* label : { &developerLabel, &nameLabel })
    {
        label->setFont (juce::Font (typefaceName, "Bold", 11.0f));
        label->setJustificationType (juce::Justification::centredRight);
    }

    // Editable so that a developer can be typed as well as picked; item ids start at 1 because a
    // combo box treats 0 as no item.
    developerBox.setEditableText (true);
    const auto categories = m.getCategories();

    for (int i = 0; i < categories.size(); ++i)
        developerBox.addItem (categories[i], i + 1);

    // Without a proposal the first listed developer is shown, if any; a proposed developer is
    // placed as text even when it is not listed.
    if (proposedDeveloper.isEmpty())
    {
        if (developerBox.getNumItems() > 0)
            developerBox.setSelectedItemIndex (0, juce::dontSendNotification);
    }
    else
    {
        developerBox.setText (proposedDeveloper, juce::dontSendNotification);
    }

    newFolderButton.onClick = [this] { showNewFolderInput(); };
    newFolderButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    setUpNameEditor (nameEditor, "PRESET NAME...");
    nameEditor.onReturnKey = [this] { trySave(); };

    if (proposedName.isNotEmpty())
    {
        // Selecting the whole proposed name lets typing replace it.
        nameEditor.setText (proposedName, false);
        nameEditor.selectAll();
    }

    saveButton.onClick = [this] { trySave(); };
    cancelButton.onClick = [this] { dismissEnclosingCallOut (*this); };

    addAndMakeVisible (developerLabel);
    addAndMakeVisible (developerBox);
    addAndMakeVisible (newFolderButton);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    setSize (330, 120);
}

SavePresetDialog::~SavePresetDialog()
{
    // The folder input's answer would otherwise arrive at a dialog that is gone.
    if (folderCallOut != nullptr)
        folderCallOut->dismiss();
}

void SavePresetDialog::resized()
{
    // Three rows of 26 pixels: developer with its New Folder button, name, then Cancel at the
    // right with Save to its left.
    auto area = getLocalBounds().withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (8).withTrimmedBottom (8);

    auto first = area.removeFromTop (26);
    developerLabel.setBounds (first.removeFromLeft (82));
    first.removeFromLeft (4);
    newFolderButton.setBounds (buttonInset (first.removeFromRight (74)));
    first.removeFromRight (4);
    developerBox.setBounds (first);

    area.removeFromTop (8);
    auto second = area.removeFromTop (26);
    nameLabel.setBounds (second.removeFromLeft (82));
    second.removeFromLeft (4);
    nameEditor.setBounds (second);

    area.removeFromTop (10);
    auto third = area.removeFromTop (26);
    cancelButton.setBounds (buttonInset (third.removeFromRight (80)));
    third.removeFromRight (6);
    saveButton.setBounds (buttonInset (third.removeFromRight (80)));
}

void SavePresetDialog::parentHierarchyChanged()
{
    // A modal call-out box hands the focus to the developer box's text; the proposed name is
    // what typing should replace, so take the focus once the box is on screen.
    if (focusPosted || findParentComponentOfClass<juce::CallOutBox>() == nullptr)
        return;

    focusPosted = true;
    juce::Component::SafePointer<SavePresetDialog> self (this);
    juce::MessageManager::callAsync ([self]
    {
        // The dialog may have gone or stopped showing before the call runs.
        if (self != nullptr && self->isShowing())
        {
            self->nameEditor.grabKeyboardFocus();
            self->nameEditor.selectAll();
        }
    });
}

juce::String SavePresetDialog::proposeName (const juce::String& baseName, double intensityPercent)
{
    auto base = baseName;
    const auto open = base.lastIndexOf (" (");

    // open >= 1 requires some text before " (", so a name that starts with the suffix is kept
    // whole.
    if (open >= 1 && base.endsWith (")"))
    {
        const auto inside = base.substring (open + 2, base.length() - 1);

        if (inside.endsWith ("%") && inside.dropLastCharacters (1).containsOnly ("0123456789"))
            base = base.substring (0, open);
    }

    return base + " (" + juce::String (juce::roundToInt (intensityPercent)) + "%)";
}

void SavePresetDialog::trySave()
{
    // A listed developer folder is passed on as it stands, also one whose name begins or ends
    // with a space (cleaning "_ Init" gives " Init"); any other text is trimmed.
    const auto text = developerBox.getText();
    // The exact, untrimmed text is looked up, while the trim test stops whitespace-only text from
    // counting as listed.
    const bool listed = manager != nullptr && text.trim().isNotEmpty() && manager->getCategories().contains (text);
    const auto developer = listed ? text : text.trim();
    const auto name = nameEditor.getText().trim();

    if (developer.isEmpty())
    {
        // The warning opens above this dialog and leaves it open for correction.
        presetalerts::showWarning ("Save Preset", "Please enter a category.", this);
        return;
    }

    if (name.isEmpty())
    {
        presetalerts::showWarning ("Save Preset", "Please enter a preset name.", this);
        return;
    }

    juce::Component::SafePointer<SavePresetDialog> self (this);

    // onSave is copied before the call for the same reason as in commit: the callback may close
    // the dialog.
    if (auto save = onSave)
        save (developer, name);

    if (self != nullptr)
        dismissEnclosingCallOut (*this);
}

void SavePresetDialog::showNewFolderInput()
{
    // Only one folder call-out is open at a time; a new press replaces the old one.
    if (folderCallOut != nullptr)
        folderCallOut->dismiss();

    auto input = std::make_unique<FolderNameInput>();
    juce::Component::SafePointer<SavePresetDialog> self (this);
    input->onDone = [self] (const juce::String& name)
    {
        if (self != nullptr)
            self->addCategoryName (name);
    };

    // The call-out box takes ownership of the input and points at the New Folder button's bounds
    // on screen.
    folderCallOut = &juce::CallOutBox::launchAsynchronously (std::move (input), newFolderButton.getScreenBounds(), nullptr);
}

void SavePresetDialog::addCategoryName (const juce::String& name)
{
    // Folder names are case-sensitive here: an existing developer keeps its own spelling, so
    // that no second folder differing only in case comes into being.
    for (int i = 0; i < developerBox.getNumItems(); ++i)
    {
        const auto existing = developerBox.getItemText (i);

        // For example, with "Acme" listed, entering "acme" shows "Acme".
        if (existing.equalsIgnoreCase (name))
        {
            developerBox.setText (existing, juce::dontSendNotification);
            return;
        }
    }

    // A new name is appended with the id one past the current count, in step with the
    // constructor's numbering.
    developerBox.addItem (name, developerBox.getNumItems() + 1);
    developerBox.setText (name, juce::dontSendNotification);
}
