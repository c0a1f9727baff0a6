// The save-preset dialog and its folder input on a real preset folder.
#include "editor/presets/SavePresetDialog.h"
#include "tests/editor/presets/PresetUiSupport.h"

namespace vellmox::test
{
namespace
{
// Per the table, a name ending in " (" + digits + "%)" gets those digits replaced by the percent
// rounded to a whole number; any other name gets " (P%)" appended. For example, 12.6 on "Warm
// (7%)" gives "Warm (13%)".
TEST (ProposedPresetName, Table)
{
    struct Case { const char* base; double percent; const char* proposed; };
    const Case cases[] = {
        { "Reverb", 7.0, "Reverb (7%)" },
        { "Warm (7%)", 12.0, "Warm (12%)" },
        { "Warm (7%)", 12.6, "Warm (13%)" },
        { "Mix (50%) (x)", 3.0, "Mix (50%) (x) (3%)" },   // the text after the last " (" is x
        { " (5%)", 3.0, " (5%) (3%)" },                   // its only " (" starts the name
        { "Pad (%)", 0.0, "Pad (0%)" },                   // no digits count as digits
        { "Pad (1.5%)", 100.0, "Pad (1.5%) (100%)" },
        { "Pad (12%", 3.0, "Pad (12% (3%)" },
        { "Lead(12%)", 3.0, "Lead(12%) (3%)" },
        { "A (1%) (2%)", 3.0, "A (1%) (3%)" },
    };

    // Both texts go through fromUTF8, and the base is streamed into a failure so the failing row
    // can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (SavePresetDialog::proposeName (juce::String::fromUTF8 (c.base), c.percent), juce::String::fromUTF8 (c.proposed))
            << c.base;
}

class SavePresetDialogTest : public PresetWindowTest
{
protected:
    // Saving an "Init" preset creates the developer folder, which is what the developer box lists.
    void makeDeveloper (const juce::String& name) { save (name, "Init"); }

    // A dialog in a real call-out box, recording every save.
    SavePresetDialog& open (const juce::String& developer, const juce::String& name)
    {
        // The raw pointer is taken before the move because the call-out box owns the dialog
        // afterwards. The returned reference is only valid while that box is open.
        auto dialog = std::make_unique<SavePresetDialog> (*manager, developer, name);
        auto* raw = dialog.get();
        raw->onSave = [this] (const juce::String& d, const juce::String& n) { saves.add (d + "|" + n); };
        launch (std::move (dialog));
        return *raw;
    }

    // Each picks the first child of that type, depth first and with any name, so the dialog is
    // assumed to hold one combo box and one text editor.
    static juce::ComboBox& developerBox (SavePresetDialog& d) { return *findChild<juce::ComboBox> (d, {}); }
    static juce::TextEditor& nameEditor (SavePresetDialog& d) { return *findChild<juce::TextEditor> (d, {}); }

    static juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    // An ASSERT failure here only leaves this helper. On success the alert's title and text are
    // checked, then it is dismissed with OK.
    static void expectWarning (const juce::String& message)
    {
        auto* alert = topAlert();
        ASSERT_NE (alert, nullptr) << message;
        EXPECT_EQ (alert->getName(), "Save Preset");
        EXPECT_EQ (alert->getDescription(), alert->getName() + ". " + message); // how the box carries its text
        answerAlert ("OK");
    }

    juce::StringArray saves;
};

TEST_F (SavePresetDialogTest, DeveloperBoxProposals)
{
    {
        auto& d = open ({}, "Pad (3%)");
        EXPECT_TRUE (developerBox (d).getText().isEmpty());
        EXPECT_EQ (nameEditor (d).getText(), "Pad (3%)");
        // The proposed name is selected, so typing replaces it.
        EXPECT_EQ (nameEditor (d).getHighlightedText(), "Pad (3%)");

        // With an empty category, Save only warns: nothing is recorded and the call-out box stays
        // open.
        findButton (d, "Save")->triggerClick();
        runMessageLoopFor (30);
        expectWarning ("Please enter a category.");
        EXPECT_TRUE (saves.isEmpty());
        EXPECT_NE (boxes.getLast(), nullptr);
    }

    // Bravo is made before Acme, so the expected order below shows the items are sorted rather
    // than kept in creation order.
    makeDeveloper ("Bravo");
    makeDeveloper ("Acme");
    {
        // With no developer given, the first item is selected, and its id is 1.
        auto& d = open ({}, {});
        EXPECT_EQ (itemsOf (developerBox (d)), juce::StringArray ({ "Acme", "Bravo" }));
        EXPECT_EQ (developerBox (d).getText(), "Acme");
        EXPECT_EQ (developerBox (d).getSelectedId(), 1);
    }
    {
        // A developer without a folder is shown as the box's text but is not added to the list.
        auto& d = open ("Newcomer", "X");
        EXPECT_EQ (developerBox (d).getText(), "Newcomer");
        EXPECT_EQ (developerBox (d).getNumItems(), 2); // not added as an item
    }
}

TEST_F (SavePresetDialogTest, SavesTrimmedTextsOnceAndCancelNeverSaves)
{
    makeDeveloper ("Acme");

    // Leading and trailing spaces are trimmed from both texts before the save. After a save the
    // box closes, so its SafePointer becomes null.
    auto& d = open ("  Acme ", "  Warm (7%) ");
    findButton (d, "Save")->triggerClick();
    runMessageLoopFor (50);
    EXPECT_EQ (saves, juce::StringArray ({ "Acme|Warm (7%)" }));
    EXPECT_EQ (boxes.getLast(), nullptr);

    auto& blank = open ("Acme", "   ");
    // Return in the name editor takes the same path as Save, so a blank name only warns.
    nameEditor (blank).onReturnKey();
    runMessageLoopFor (30);
    expectWarning ("Please enter a preset name.");
    EXPECT_EQ (saves.size(), 1);

    auto& cancelled = open ("Acme", "Other");
    // Cancel closes the box and records nothing.
    findButton (cancelled, "Cancel")->triggerClick();
    runMessageLoopFor (50);
    EXPECT_EQ (boxes.getLast(), nullptr);
    EXPECT_EQ (saves.size(), 1);
}

TEST_F (SavePresetDialogTest, NewFolderInputAddsANameOnceInItsOwnSpelling)
{
    makeDeveloper ("Acme");
    auto& d = open ("Acme", "Pad");

    // The folder input opens in a call-out box of its own on the desktop, not inside the dialog,
    // so the search walks the desktop's components.
    auto inputIn = [] (juce::CallOutBox& box) { return findChild<FolderNameInput> (box, {}); };
    auto openInput = [&]() -> FolderNameInput*
    {
        findButton (d, "+ Folder")->triggerClick();
        runMessageLoopFor (50);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                if (auto* input = inputIn (*box))
                    return input;
        return nullptr;
    };
    auto type = [] (FolderNameInput& input, const juce::String& text)
    {
        // Setting the text and then calling commit stands in for typing and confirming.
        findChild<juce::TextEditor> (input, {})->setText (text);
        input.commit();
        runMessageLoopFor (50);
    };

    struct Case { const char* typed; const char* boxText; juce::StringArray items; };
    const Case cases[] = {
        { "   ", "Acme", { "Acme" } },                // an empty name only closes the input
        { " acme ", "Acme", { "Acme" } },             // differs only in case: the folder's own spelling
        { "Zeta Sounds", "Zeta Sounds", { "Acme", "Zeta Sounds" } },
        { "ZETA SOUNDS", "Zeta Sounds", { "Acme", "Zeta Sounds" } },
    };

    // The cases run in order against one dialog, so the upper-case "ZETA SOUNDS" meets the item
    // the case before added. Every commit closes the input, which the SafePointer shows.
    for (const auto& c : cases)
    {
        auto* input = openInput();
        ASSERT_NE (input, nullptr) << c.typed;
        juce::Component::SafePointer<FolderNameInput> watch (input);
        type (*input, c.typed);
        EXPECT_EQ (watch, nullptr) << c.typed;
        EXPECT_EQ (developerBox (d).getText(), c.boxText) << c.typed;
        EXPECT_EQ (itemsOf (developerBox (d)), c.items) << c.typed;
    }

    // A new folder name only becomes a box item; no directory is created until a preset is saved
    // into it.
    EXPECT_FALSE (manager->getPresetsDirectory().getChildFile ("Zeta Sounds").exists()); // nothing written
}

// The host closes the editor while the folder input is open: the dialog takes its input with
// it, and an answer never reaches the deleted dialog.
TEST_F (SavePresetDialogTest, ClosingTheDialogClosesItsFolderInput)
{
    auto& d = open ("Acme", "Pad");
    findButton (d, "+ Folder")->triggerClick();
    runMessageLoopFor (50);
    FolderNameInput* input = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (auto* found = findChild<FolderNameInput> (*box, {}))
                input = found;
    ASSERT_NE (input, nullptr);
    juce::Component::SafePointer<FolderNameInput> watch (input);
    // Copying the std::function keeps the callback callable after the input itself is gone.
    auto done = input->onDone;

    // Dismissing the dialog's box must also delete the folder input that is still open in its own
    // box.
    boxes.getLast()->dismiss();
    runMessageLoopFor (80);
    EXPECT_EQ (boxes.getLast(), nullptr);
    EXPECT_EQ (watch, nullptr);
    done ("Late"); // a copy of the input's answer, arriving late
    EXPECT_TRUE (saves.isEmpty());
}
} // namespace
} // namespace vellmox::test
