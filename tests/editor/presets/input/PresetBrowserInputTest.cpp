// The preset browser in its call-out box, driven by real presses and keys: after a preset is
// deleted, what is highlighted is what is selected, and every question asks about what the
// user sees highlighted.
#include "editor/presets/PresetBrowser.h"
#include "tests/editor/presets/input/InputSupport.h"

namespace vellmox::test
{
namespace
{
class PresetBrowserInput : public PresetWindowTest
{
protected:
    void SetUp() override
    {
        PresetWindowTest::SetUp();
        ASSERT_TRUE (hands.isReady());
    }

    void openBrowser()
    {
        auto owned = std::make_unique<PresetBrowser> (*manager);
        owned->setSize (500, 400);
        owned->onPresetChosen = [this] (const PresetManager::Preset& p) { chosen.add (p.listedCategory + "/" + p.listedName); };
        browser = owned.get();
        box = launch (std::move (owned));
    }

    void closeBrowser()
    {
        if (box != nullptr)
            box->dismiss();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return box == nullptr; }));
    }

    juce::ListBox& developers() { return *findChild<juce::ListBox> (*browser, "categories"); }
    juce::ListBox& presets()    { return *findChild<juce::ListBox> (*browser, "presets"); }

    static juce::StringArray items (juce::ListBox& list)
    {
        return dynamic_cast<PresetBrowser::ListModel&> (*list.getModel()).items;
    }

    bool clickRow (juce::ListBox& list, int row, unsigned int button = 1)
    {
        return hands.click (list, list.getRowPosition (row, true).getCentre().withX (20), button);
    }

    bool press (const juce::String& buttonText)
    {
        auto* button = findButton (*browser, buttonText);
        return button != nullptr && hands.clickCentre (*button);
    }

    // The question now open: its title and message.
    static juce::String question()
    {
        runMessageLoopUntil ([] { return topAlert() != nullptr; });
        auto* alert = topAlert();
        return alert != nullptr ? alert->getDescription() : juce::String ("no question");
    }

    static juce::String asked (const juce::String& title, const juce::String& message)
    {
        return title + ". " + message; // how the box carries its text
    }

    // A key on the open question box; returns once the act it answers is done (the box's
    // answer arrives a turn of the message loop after the box has closed).
    bool answer (KeySym key, const std::function<bool()>& done)
    {
        auto* alert = topAlert();

        return alert != nullptr && hands.tap (*alert, key) && runMessageLoopUntil (done);
    }

    juce::File presetFile (const juce::String& developer, const juce::String& name) const
    {
        return presetsDir().getChildFile (developer).getChildFile (name + ".xml");
    }

    Hands hands;
    PresetBrowser* browser = nullptr;
    juce::Component::SafePointer<juce::CallOutBox> box;
    juce::StringArray chosen;
};

TEST_F (PresetBrowserInput, AfterADeleteTheHighlightIsTheSelection)
{
    enum class Then { clickAndLoad, clickAndDelete, deleteUnclicked };
    struct Case { const char* what; bool byRightClick; Then then; };
    const Case cases[] = {
        { "Delete, then a click on the next row and Load", false, Then::clickAndLoad },
        { "Delete, then a click on the next row and Delete", false, Then::clickAndDelete },
        { "Delete, then Delete with no preset highlighted", false, Then::deleteUnclicked },
        { "right click, then a click on the next row and Load", true, Then::clickAndLoad },
        { "right click, then a click on the next row and Delete", true, Then::clickAndDelete },
        { "right click, then Delete with no preset highlighted", true, Then::deleteUnclicked },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (presetsDir().deleteRecursively());
        manager = makeManager();
        for (auto name : { "Keys", "Lead", "Pad" })
            save ("Acme", name);
        save ("Bravo", "Init");
        chosen.clear();
        openBrowser();

        ASSERT_TRUE (clickRow (developers(), 1));
        ASSERT_EQ (items (presets()), juce::StringArray ({ "Keys", "Lead", "Pad" }));

        if (c.byRightClick)
        {
            ASSERT_TRUE (clickRow (presets(), 1, 3));
        }
        else
        {
            ASSERT_TRUE (clickRow (presets(), 1));
            ASSERT_TRUE (press ("Delete"));
        }

        ASSERT_EQ (question(), asked ("Delete Preset", "Are you sure you want to delete \"Lead\"?"));
        ASSERT_TRUE (answer (XK_Return, [this] { return ! presetFile ("Acme", "Lead").exists(); }));
        ASSERT_EQ (items (presets()), juce::StringArray ({ "Keys", "Pad" }));

        // Nothing in the preset list is highlighted; the developer is, and stays chosen.
        EXPECT_EQ (presets().getNumSelectedRows(), 0);
        EXPECT_EQ (developers().getNumSelectedRows(), 1);
        EXPECT_TRUE (developers().isRowSelected (1));

        switch (c.then)
        {
            case Then::clickAndLoad:
                ASSERT_TRUE (clickRow (presets(), 1));
                EXPECT_TRUE (presets().isRowSelected (1));
                ASSERT_TRUE (press ("Load"));
                EXPECT_EQ (chosen, juce::StringArray ({ "Acme/Pad" }));
                break;

            case Then::clickAndDelete:
                ASSERT_TRUE (clickRow (presets(), 1));
                ASSERT_TRUE (press ("Delete"));
                ASSERT_EQ (question(), asked ("Delete Preset", "Are you sure you want to delete \"Pad\"?"));
                ASSERT_TRUE (answer (XK_Return, [this] { return ! presetFile ("Acme", "Pad").exists(); }));
                EXPECT_TRUE (presetFile ("Acme", "Keys").existsAsFile());
                EXPECT_EQ (items (presets()), juce::StringArray ({ "Keys" }));
                break;

            case Then::deleteUnclicked:
                // The developer is what the user sees highlighted, and what the question names.
                ASSERT_TRUE (press ("Delete"));
                ASSERT_EQ (question(), asked ("Delete Developer", "Delete this developer and all its presets?"));
                ASSERT_TRUE (answer (XK_Return, [this] { return ! presetsDir().getChildFile ("Acme").exists(); }));
                break;
        }

        EXPECT_TRUE (presetFile ("Bravo", "Init").existsAsFile());
        closeBrowser();
    }
}
} // namespace
} // namespace vellmox::test
