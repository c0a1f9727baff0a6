// Real key presses through XTest into the save dialog's call-out box: typing right after the
// box opens replaces the proposed name, and Escape closes the box.
#include "editor/presets/SavePresetDialog.h"
#include "tests/editor/presets/PresetUiSupport.h"

#include "tests/common/XTestHands.h"

namespace vellmox::test
{
namespace
{
// Sends each key as a real press and release through XTest, with no target component.
struct Keyboard
{
    void tap (KeySym sym)
    {
        hands.key (sym, true);
        hands.key (sym, false);
    }

    XTestHands hands;
};

// Fixture that launches a SavePresetDialog in a call-out box and records each save it reports.
class SaveDialogKeysTest : public PresetFolders
{
protected:
    void TearDown() override
    {
        // The Escape test has already closed the box; SafePointer is then null and nothing is
        // dismissed.
        if (box != nullptr)
            box->dismiss();
        closeAllModals();
    }

    SavePresetDialog& open()
    {
        manager = makeManager();
        // The proposed name "Pad (3%)" is what typing must replace; "Acme" is the developer kept.
        auto dialog = std::make_unique<SavePresetDialog> (*manager, "Acme", "Pad (3%)");
        auto* raw = dialog.get();
        // Records e.g. "Acme|w".
        raw->onSave = [this] (const juce::String& d, const juce::String& n) { saves.add (d + "|" + n); };
        // The returned box owns the dialog, so raw stays valid while box is non-null.
        box = &juce::CallOutBox::launchAsynchronously (std::move (dialog), { 300, 300, 20, 20 }, nullptr);
        return *raw;
    }

    Keyboard keyboard;
    std::unique_ptr<PresetManager> manager;
    juce::Component::SafePointer<juce::CallOutBox> box;
    juce::StringArray saves;
};

TEST_F (SaveDialogKeysTest, TypingRightAfterOpeningReplacesTheProposedName)
{
    ASSERT_NE (keyboard.hands.display, nullptr);
    auto& dialog = open();
    auto& editor = *findChild<juce::TextEditor> (dialog, {});
    // Keys sent before the name editor has focus would not reach it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (false); }, 2000));

    keyboard.tap (XK_w);
    keyboard.tap (XK_Return);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! saves.isEmpty(); }, 2000));
    // Only "w": the proposed name was replaced, not appended to.
    EXPECT_EQ (saves, juce::StringArray ({ "Acme|w" }));
}

TEST_F (SaveDialogKeysTest, EscapeInTheNameEditorClosesTheBoxWithoutSaving)
{
    ASSERT_NE (keyboard.hands.display, nullptr);
    auto& dialog = open();
    auto& editor = *findChild<juce::TextEditor> (dialog, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (false); }, 2000));

    keyboard.tap (XK_Escape);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return box == nullptr; }, 2000));
    // Escape closed the box without calling onSave.
    EXPECT_TRUE (saves.isEmpty());
}
} // namespace
} // namespace vellmox::test
