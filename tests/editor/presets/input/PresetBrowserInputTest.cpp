// The preset browser in its call-out box, driven by real presses and keys: after a preset is
// deleted, what is highlighted is what is selected, and every question asks about what the
// user sees highlighted.
#include "editor/presets/PresetBrowser.h"
#include "tests/editor/presets/input/InputSupport.h"

namespace vellmox::test
{
namespace
{
// Fixture that opens a PresetBrowser in a call-out box over the preset folders of PresetWindowTest
// and drives it with real clicks and keys through hands; each preset the browser reports as chosen
// is recorded in chosen as "category/name".
class PresetBrowserInput : public PresetWindowTest
{
protected:
    void SetUp() override
    {
        PresetWindowTest::SetUp();
        // Every test acts through hands; a fatal failure here stops the test before its body runs.
        ASSERT_TRUE (hands.isReady());
    }

    void openBrowser()
    {
        // The browser is sized before launch so its rows sit at fixed places for clickRow.
        auto owned = std::make_unique<PresetBrowser> (*manager);
        owned->setSize (500, 400);
        // Records e.g. "Acme/Pad", the form the Load case compares against.
        owned->onPresetChosen = [this] (const PresetManager::Preset& p) { chosen.add (p.listedCategory + "/" + p.listedName); };
        // The raw pointer is taken before the move, because owned is empty afterwards and launch
        // holds the browser from then on.
        browser = owned.get();
        box = launch (std::move (owned));
    }

    void closeBrowser()
    {
        // If the box is already gone there is nothing to dismiss, and the wait below passes at
        // once.
        if (box != nullptr)
            box->dismiss();
        // box is a SafePointer, so it turns null only once the call-out box has been deleted, not
        // merely asked to close.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return box == nullptr; }));
    }

    // The developer list carries the name "categories"; the result is dereferenced unchecked, so
    // the browser must have such a child.
    juce::ListBox& developers() { return *findChild<juce::ListBox> (*browser, "categories"); }
    juce::ListBox& presets()    { return *findChild<juce::ListBox> (*browser, "presets"); }

    static juce::StringArray items (juce::ListBox& list)
    {
        // The reference cast throws std::bad_cast if the list's model is not a
        // PresetBrowser::ListModel; the list must have a model.
        return dynamic_cast<PresetBrowser::ListModel&> (*list.getModel()).items;
    }

    bool clickRow (juce::ListBox& list, int row, unsigned int button = 1)
    {
        // The row's centre is taken relative to the list, then moved to x 20 so the press lands on
        // the row's text; X button 1 is the left button and 3 the right, as the right-click cases
        // use.
        return hands.click (list, list.getRowPosition (row, true).getCentre().withX (20), button);
    }

    bool press (const juce::String& buttonText)
    {
        auto* button = findButton (*browser, buttonText);
        // A missing button gives false, so the caller's ASSERT fails instead of dereferencing
        // null.
        return button != nullptr && hands.clickCentre (*button);
    }

    // The question now open: its title and message.
    static juce::String question()
    {
        // The wait's result is ignored: with no alert the text "no question" makes the caller's
        // comparison fail readably.
        runMessageLoopUntil ([] { return topAlert() != nullptr; });
        auto* alert = topAlert();
        return alert != nullptr ? alert->getDescription() : juce::String ("no question");
    }

    // Builds what question() returns, e.g. ("Delete Preset", "Are you sure…") gives "Delete
    // Preset. Are you sure…".
    static juce::String asked (const juce::String& title, const juce::String& message)
    {
        return title + ". " + message; // how the box carries its text
    }

    // A key on the open question box; returns once the act it answers is done (the box's
    // answer arrives a turn of the message loop after the box has closed).
    bool answer (KeySym key, const std::function<bool()>& done)
    {
        auto* alert = topAlert();

        // The wait runs only if the alert was found and the key was sent.
        return alert != nullptr && hands.tap (*alert, key) && runMessageLoopUntil (done);
    }

    // A click on a button of the open question box; returns once the act it answers is done.
    bool clickAnswer (const juce::String& buttonText, const std::function<bool()>& done)
    {
        auto* alert = topAlert();
        // With no alert there is no button, and clickAnswer returns false without clicking.
        auto* button = alert != nullptr ? findButton (*alert, buttonText) : nullptr;

        return button != nullptr && hands.clickCentre (*button) && runMessageLoopUntil (done);
    }

    juce::File presetFile (const juce::String& developer, const juce::String& name) const
    {
        // For example ("Acme", "Lead") gives <presets folder>/Acme/Lead.xml.
        return presetsDir().getChildFile (developer).getChildFile (name + ".xml");
    }

    Hands hands;
    // Owned by the call-out box; valid only while box is non-null.
    PresetBrowser* browser = nullptr;
    juce::Component::SafePointer<juce::CallOutBox> box;
    // Collects across a case's actions; cleared at the start of each case.
    juce::StringArray chosen;
};

TEST_F (PresetBrowserInput, AfterADeleteTheHighlightIsTheSelection)
{
    // What the user does after the first preset has been deleted.
    enum class Then { clickAndLoad, clickAndDelete, deleteUnclicked };
    struct Case { const char* what; bool byRightClick; Then then; };
    // Two ways of opening the first question, times three follow-ups.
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
        // A fresh folder and manager for each case, so an earlier case's deletions do not carry
        // over.
        ASSERT_TRUE (presetsDir().deleteRecursively());
        manager = makeManager();
        for (auto name : { "Keys", "Lead", "Pad" })
            save ("Acme", name);
        // Bravo's preset is never touched and is checked in every case at the end.
        save ("Bravo", "Init");
        chosen.clear();
        openBrowser();

        // Row 1 must be Acme: the next assertion checks that its three presets are listed.
        ASSERT_TRUE (clickRow (developers(), 1));
        ASSERT_EQ (items (presets()), juce::StringArray ({ "Keys", "Lead", "Pad" }));

        if (c.byRightClick)
        {
            // A right click on Lead opens its delete question with no press on Delete.
            ASSERT_TRUE (clickRow (presets(), 1, 3));
        }
        else
        {
            ASSERT_TRUE (clickRow (presets(), 1));
            ASSERT_TRUE (press ("Delete"));
        }

        // Both ways must ask about Lead, the preset on row 1.
        ASSERT_EQ (question(), asked ("Delete Preset", "Are you sure you want to delete \"Lead\"?"));
        // For a preset, Return confirms: the wait ends when Lead's file is gone.
        ASSERT_TRUE (answer (XK_Return, [this] { return ! presetFile ("Acme", "Lead").exists(); }));
        // Pad has moved from row 2 up to row 1.
        ASSERT_EQ (items (presets()), juce::StringArray ({ "Keys", "Pad" }));

        // Nothing in the preset list is highlighted; the developer is, and stays chosen.
        EXPECT_EQ (presets().getNumSelectedRows(), 0);
        EXPECT_EQ (developers().getNumSelectedRows(), 1);
        EXPECT_TRUE (developers().isRowSelected (1));

        switch (c.then)
        {
            case Then::clickAndLoad:
                // Row 1 now shows Pad, so Load must report Acme/Pad, not the deleted Lead.
                ASSERT_TRUE (clickRow (presets(), 1));
                EXPECT_TRUE (presets().isRowSelected (1));
                ASSERT_TRUE (press ("Load"));
                EXPECT_EQ (chosen, juce::StringArray ({ "Acme/Pad" }));
                break;

            case Then::clickAndDelete:
                // Deleting row 1 again must remove Pad and leave Keys.
                ASSERT_TRUE (clickRow (presets(), 1));
                ASSERT_TRUE (press ("Delete"));
                ASSERT_EQ (question(), asked ("Delete Preset", "Are you sure you want to delete \"Pad\"?"));
                ASSERT_TRUE (answer (XK_Return, [this] { return ! presetFile ("Acme", "Pad").exists(); }));
                EXPECT_TRUE (presetFile ("Acme", "Keys").existsAsFile());
                EXPECT_EQ (items (presets()), juce::StringArray ({ "Keys" }));
                break;

            case Then::deleteUnclicked:
                // The developer is what the user sees highlighted, and what the question names;
                // Return answers it with Cancel, and only a click on "Delete" deletes it.
                ASSERT_TRUE (press ("Delete"));
                ASSERT_EQ (question(), asked ("Delete Developer", "Delete this developer and all its presets?"));
                // Nothing should be deleted here, so the wait is only for the box to close.
                ASSERT_TRUE (answer (XK_Return, [] { return topAlert() == nullptr; }));
                // The answer arrives a turn after the box closes; the loop runs on before the
                // files are checked.
                runMessageLoopFor (50);
                EXPECT_TRUE (presetFile ("Acme", "Keys").existsAsFile());
                EXPECT_TRUE (presetFile ("Acme", "Pad").existsAsFile());
                ASSERT_TRUE (press ("Delete"));
                ASSERT_EQ (question(), asked ("Delete Developer", "Delete this developer and all its presets?"));
                // The wait ends when the whole Acme folder is gone.
                ASSERT_TRUE (clickAnswer ("Delete", [this] { return ! presetsDir().getChildFile ("Acme").exists(); }));
                break;
        }

        EXPECT_TRUE (presetFile ("Bravo", "Init").existsAsFile());
        // Closed so the next case opens a new browser on its fresh manager.
        closeBrowser();
    }
}

// The questions that delete developer folders: Return, Escape, Tab then Return, and the letter
// of "Delete" all answer Cancel and keep every preset and favourite; a click on "Delete" deletes.
TEST_F (PresetBrowserInput, OnlyAClickOnDeleteDeletesDevelopers)
{
    // The four ways the developer question is opened.
    enum class Opened { deleteWithNothingSelected, rightClick, severalByDelete, severalByRightClick };
    // deleted names every folder a click on "Delete" must remove; the first one is what the final
    // wait watches.
    struct Question { const char* what; Opened how; const char* message; juce::StringArray deleted; };
    const Question questions[] = {
        { "Delete with no preset selected", Opened::deleteWithNothingSelected,
          "Delete this developer and all its presets?", { "Acme" } },
        { "right click on a developer", Opened::rightClick, "Delete developer \"Acme\" and all its presets?", { "Acme" } },
        { "Delete with two developers selected", Opened::severalByDelete, "Delete 2 developers and all their presets?",
          { "Acme", "Bravo" } },
        { "right click on one of two developers selected", Opened::severalByRightClick,
          "Delete 2 developers and all their presets?", { "Acme", "Bravo" } },
    };
    // Keys, and whether they answer the question at all (Escape closes it afterwards if not).
    struct Keys { const char* what; std::vector<KeySym> keys; bool answers; };
    const Keys answers[] = {
        { "Return", { XK_Return }, true },
        { "Escape", { XK_Escape }, true },
        { "Tab, Return", { XK_Tab, XK_Return }, true },
        { "the D key", { XK_d }, false },
    };

    for (const auto& q : questions)
    {
        SCOPED_TRACE (q.what);
        ASSERT_TRUE (presetsDir().deleteRecursively());
        manager = makeManager();
        // Charlie is never selected and must survive every question, including the final delete.
        for (auto name : { "Keys", "Pad" })
            save ("Acme", name);
        save ("Bravo", "Init");
        save ("Charlie", "Bass");
        // Favourites are set so the Cancel answers can be shown to keep them too.
        manager->setFavorite ("Acme", "Keys", true);
        manager->setFavorite ("Bravo", "Init", true);
        openBrowser();

        // Acme, then Bravo with Ctrl held: both selected.
        const auto selectTwo = [this]
        {
            // Both clicks land at x 20 as clickRow does; the second is sent only if the first
            // succeeded.
            return clickRow (developers(), 1)
                && hands.click (developers(), developers().getRowPosition (2, true).getCentre().withX (20), 1, XK_Control_L);
        };

        const auto ask = [&]
        {
            switch (q.how)
            {
                case Opened::deleteWithNothingSelected: return clickRow (developers(), 1) && press ("Delete");
                case Opened::rightClick:                return clickRow (developers(), 1, 3);
                case Opened::severalByDelete:           return selectTwo() && press ("Delete");
                // The right click on Acme while both are selected must still ask about both, as
                // the "2 developers" message checks.
                case Opened::severalByRightClick:       return selectTwo() && clickRow (developers(), 1, 3);
            }
            // Reached only for a value outside the four listed.
            return false;
        };

        for (const auto& a : answers)
        {
            SCOPED_TRACE (a.what);
            // Each key sequence reopens the question, since the previous one closed it.
            ASSERT_TRUE (ask());
            ASSERT_EQ (question(), asked ("Delete Developer", q.message));

            for (auto key : a.keys)
                ASSERT_TRUE (hands.tap (*topAlert(), key));

            if (! a.answers)
            {
                // Gives the D key time to act; the box must still be open afterwards.
                runMessageLoopFor (100);
                ASSERT_NE (topAlert(), nullptr);
                ASSERT_TRUE (hands.tap (*topAlert(), XK_Escape));
            }

            // Waits for the box to close, whichever key closed it.
            ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }));
            runMessageLoopFor (50); // an answer arrives a turn after its box has closed

            // After every Cancel all four presets must still be on disk.
            for (auto pair : { std::pair ("Acme", "Keys"), std::pair ("Acme", "Pad"), std::pair ("Bravo", "Init"), std::pair ("Charlie", "Bass") })
                EXPECT_TRUE (presetFile (pair.first, pair.second).existsAsFile()) << pair.first << "/" << pair.second;

            EXPECT_TRUE (manager->isFavorite ("Acme", "Keys"));
            EXPECT_TRUE (manager->isFavorite ("Bravo", "Init"));
        }

        ASSERT_TRUE (ask());
        ASSERT_EQ (question(), asked ("Delete Developer", q.message));
        // The wait watches only the first deleted folder; the loop below then checks all of them.
        ASSERT_TRUE (clickAnswer ("Delete", [&] { return ! presetsDir().getChildFile (q.deleted[0]).exists(); }));

        for (auto& developer : q.deleted)
            EXPECT_FALSE (presetsDir().getChildFile (developer).exists()) << developer;

        EXPECT_TRUE (presetFile ("Charlie", "Bass").existsAsFile());
        closeBrowser();
    }
}
} // namespace
} // namespace vellmox::test
