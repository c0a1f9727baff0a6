// The preset browser on a real preset folder: lists, favourites and stars, loading, and the
// deletions behind its question boxes, also when the browser is gone before the answer.
#include "editor/presets/PresetBrowser.h"
#include "tests/editor/presets/PresetUiSupport.h"

namespace vellmox::test
{
namespace
{
// Each test works on a real preset folder through the base fixture's manager, helpers and message
// loop. The browser is held here or, for call-out tests, owned by the box.
class PresetBrowserTest : public PresetWindowTest
{
protected:
    // The browser is deleted only after the base teardown has run.
    void TearDown() override
    {
        PresetWindowTest::TearDown();
        browser.reset();
    }

    // Builds a new browser on the current manager, replacing any earlier one. The reference stays
    // valid until the next open or teardown.
    PresetBrowser& open()
    {
        browser = std::make_unique<PresetBrowser> (*manager);
        browser->setSize (500, 400);
        return *browser;
    }

    // A browser inside a real call-out box, which owns it.
    juce::Component::SafePointer<juce::CallOutBox> openInCallOut()
    {
        // The call-out takes ownership; boxed keeps a raw pointer that dangles once the box is
        // gone, so tests stop using it after a dismissal.
        auto owned = std::make_unique<PresetBrowser> (*manager);
        owned->setSize (500, 400);
        boxed = owned.get();
        return launch (std::move (owned));
    }

    // The lists are found by component name; "categories" is the developer list.
    static juce::ListBox& developers (PresetBrowser& b) { return *findChild<juce::ListBox> (b, "categories"); }
    static juce::ListBox& presets (PresetBrowser& b)    { return *findChild<juce::ListBox> (b, "presets"); }

    // Reads the rows straight from the list's model. The reference dynamic_cast throws
    // std::bad_cast if the model is of another type.
    static juce::StringArray items (juce::ListBox& list)
    {
        return dynamic_cast<PresetBrowser::ListModel&> (*list.getModel()).items;
    }

    // A failed ASSERT here ends only this helper, not the test that called it.
    static void press (PresetBrowser& b, const juce::String& text)
    {
        auto* button = findButton (b, text);
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        runMessageLoopFor (30);
    }

    // The box's description is expected to be its title, a full stop and a space, then the
    // message.
    static void expectQuestion (const juce::String& title, const juce::String& message)
    {
        auto* alert = topAlert();
        ASSERT_NE (alert, nullptr) << "no question for " << title;
        EXPECT_EQ (alert->getName(), title);
        EXPECT_EQ (alert->getDescription(), alert->getName() + ". " + message); // how the box carries its text
    }

    static juce::ModifierKeys rightButton() { return juce::ModifierKeys::rightButtonModifier; }

    std::unique_ptr<PresetBrowser> browser;
    PresetBrowser* boxed = nullptr;
};

// The inner block's reference dies before the next open replaces the browser. An empty folder
// lists only "Favorites" and no presets.
TEST_F (PresetBrowserTest, NewBrowserListsDevelopersWithNothingSelected)
{
    {
        auto& b = open();
        EXPECT_EQ (items (developers (b)), juce::StringArray ({ "Favorites" }));
        EXPECT_TRUE (items (presets (b)).isEmpty());
    }

    // Developers are listed sorted after "Favorites", and presets are sorted by name.
    save ("Bravo", "Bass");
    save ("Acme", "Pad");
    save ("Acme", "Lead");
    auto& b = open();
    EXPECT_EQ (items (developers (b)), juce::StringArray ({ "Favorites", "Acme", "Bravo" }));
    EXPECT_EQ (developers (b).getNumSelectedRows(), 0);
    EXPECT_TRUE (items (presets (b)).isEmpty());

    // Row 0 is always "Favorites", so row 1 is the first developer.
    clickRow (developers (b), 1);
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Lead", "Pad" }));
    clickRow (developers (b), 2);
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Bass" }));

    // Two developers at once list no presets.
    clickRow (developers (b), 1, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    EXPECT_EQ (developers (b).getNumSelectedRows(), 2);
    EXPECT_TRUE (items (presets (b)).isEmpty());
}

TEST_F (PresetBrowserTest, StarColumnAndFavouritesView)
{
    save ("Acme", "Pad");
    save ("Acme", "Lead");
    save ("Bravo", "Bass");
    // The starred entry without a file is left out of the favourites view below, which lists only
    // two rows.
    manager->setFavorite ("Gone", "Missing", true); // its file does not exist
    auto& b = open();
    // Ten pixels from the list's right edge lands in the star column; x = 20 lands on the name.
    const auto starX = presets (b).getWidth() - 10;

    clickRow (developers (b), 1);
    clickRow (presets (b), 1, juce::ModifierKeys::leftButtonModifier, 20); // not the star column
    EXPECT_FALSE (manager->isFavorite ("Acme", "Pad"));
    clickRow (presets (b), 1, juce::ModifierKeys::leftButtonModifier, starX);
    EXPECT_TRUE (manager->isFavorite ("Acme", "Pad"));
    clickRow (developers (b), 2);
    clickRow (presets (b), 0, juce::ModifierKeys::leftButtonModifier, starX);
    EXPECT_TRUE (manager->isFavorite ("Bravo", "Bass"));

    clickRow (developers (b), 0);
    // Favourite rows show the name, two spaces, then the developer in brackets.
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Pad  [Acme]", "Bass  [Bravo]" }));

    // Unstarring in the favourites view takes the row away at once.
    clickRow (presets (b), 0, juce::ModifierKeys::leftButtonModifier, starX);
    EXPECT_FALSE (manager->isFavorite ("Acme", "Pad"));
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Bass  [Bravo]" }));
}

TEST_F (PresetBrowserTest, LoadHandsThePresetOverAndClosesTheBox)
{
    save ("Acme", "Pad");
    // Text that is not valid XML is still listed under its file stem, but it cannot be loaded.
    writeFile (presetsDir().getChildFile ("Acme/Broken.xml"), "<not a preset");
    auto box = openInCallOut();
    ASSERT_NE (box, nullptr);

    juce::StringArray chosen;
    boxed->onPresetChosen = [&chosen] (const PresetManager::Preset& p) { chosen.add (p.name + "|" + p.pluginPath); };

    clickRow (developers (*boxed), 1);
    ASSERT_EQ (items (presets (*boxed)), juce::StringArray ({ "Broken", "Pad" }));

    // An unreadable file: nothing happens, no message, the browser stays.
    doubleClickRow (presets (*boxed), 0);
    press (*boxed, "Load");
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (topAlert(), nullptr);
    // box is a SafePointer, so a non-null value means the call-out is still open.
    EXPECT_NE (box, nullptr);

    doubleClickRow (presets (*boxed), 1);
    // The chosen preset carries the name and plug-in path that save() wrote.
    EXPECT_EQ (chosen, juce::StringArray ({ "Pad|/plugins/Synth.vst3" }));
    runMessageLoopFor (50);
    // The box closes after the choice is handled; the loop run lets it go.
    EXPECT_EQ (box, nullptr);
}

TEST_F (PresetBrowserTest, DeletingPresetsKeepsTheDeveloperChosen)
{
    save ("Acme", "Pad");
    save ("Acme", "Lead");
    save ("Acme", "Keys");
    auto& b = open();
    clickRow (developers (b), 1);

    // Right click on a row asks about that row.
    clickRow (presets (b), 2, rightButton());
    expectQuestion ("Delete Preset", "Are you sure you want to delete \"Pad\"?");
    answerAlert ("Cancel");
    EXPECT_EQ (manager->getPresetNames ("Acme").size(), 3);

    clickRow (presets (b), 2, rightButton());
    answerAlert ("Delete");
    EXPECT_EQ (manager->getPresetNames ("Acme"), juce::StringArray ({ "Keys", "Lead" }));
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Keys", "Lead" }));
    // The developer row stays selected after its preset is deleted.
    EXPECT_TRUE (developers (b).isRowSelected (1));

    // "Delete" asks about the selected row.
    clickRow (presets (b), 0);
    press (b, "Delete");
    expectQuestion ("Delete Preset", "Are you sure you want to delete \"Keys\"?");
    answerAlert ("Delete");
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Lead" }));
    EXPECT_TRUE (developers (b).isRowSelected (1));
}

TEST_F (PresetBrowserTest, DeletingSeveralDevelopersKeepsFavorites)
{
    for (auto developer : { "Acme", "Bravo", "Charlie" })
        save (developer, "Init");
    auto& b = open();

    const auto add = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier;
    // "Favorites" is selected along with two developers, but the question counts only the two, and
    // "Favorites" survives.
    clickRow (developers (b), 0);
    clickRow (developers (b), 1, add);
    clickRow (developers (b), 2, add);
    ASSERT_EQ (developers (b).getNumSelectedRows(), 3);

    press (b, "Delete");
    expectQuestion ("Delete Developer", "Delete 2 developers and all their presets?");
    answerAlert ("Delete");
    EXPECT_EQ (manager->getCategories(), juce::StringArray ({ "Charlie" }));
    EXPECT_EQ (items (developers (b)), juce::StringArray ({ "Favorites", "Charlie" }));
    // The remaining developer becomes selected, and its presets are shown.
    EXPECT_TRUE (developers (b).isRowSelected (1));
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Init" }));

    // The last developer gone: "Favorites" is chosen and shown.
    press (b, "Delete");
    expectQuestion ("Delete Developer", "Delete this developer and all its presets?");
    answerAlert ("Delete");
    EXPECT_TRUE (manager->getCategories().isEmpty());
    EXPECT_EQ (items (developers (b)), juce::StringArray ({ "Favorites" }));
    EXPECT_TRUE (developers (b).isRowSelected (0));
}

TEST_F (PresetBrowserTest, RightClickOnADeveloperDeletesItAndLeavesNothingHighlighted)
{
    save ("Acme", "Init");
    save ("Bravo", "Init");
    auto& b = open();

    clickRow (developers (b), 0, rightButton()); // "Favorites" is never deleted
    EXPECT_EQ (topAlert(), nullptr);

    clickRow (developers (b), 2, rightButton());
    expectQuestion ("Delete Developer", "Delete developer \"Bravo\" and all its presets?");
    answerAlert ("Delete");
    EXPECT_EQ (manager->getCategories(), juce::StringArray ({ "Acme" }));
    // A deletion by right click leaves no developer selected and no presets listed.
    EXPECT_EQ (developers (b).getNumSelectedRows(), 0);
    EXPECT_TRUE (items (presets (b)).isEmpty());

    // With two developers selected, a right click on one of them asks about both.
    save ("Charlie", "Init");
    clickRow (developers (b), 1);
    // Shift-click extends the selection from row 1 to row 2.
    clickRow (developers (b), 2, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    clickRow (developers (b), 2, rightButton());
    expectQuestion ("Delete Developer", "Delete 2 developers and all their presets?");
    answerAlert ("Cancel");
    EXPECT_EQ (manager->getCategories().size(), 2);
}

TEST_F (PresetBrowserTest, FavouritesViewSpeaksOfFavouritesAndDeletesNoFile)
{
    save ("Acme", "Pad");
    save ("Acme", "Lead");
    manager->setFavorite ("Acme", "Pad", true);
    manager->setFavorite ("Acme", "Lead", true);
    auto& b = open();

    clickRow (developers (b), 0);
    // With the favourites view chosen but no favourite selected, Delete asks nothing.
    press (b, "Delete"); // no favourite selected: nothing to ask
    EXPECT_EQ (topAlert(), nullptr);

    clickRow (presets (b), 0);
    press (b, "Delete");
    expectQuestion ("Remove from Favorites", "Remove \"Pad  [Acme]\" from your favorites?");
    answerAlert ("Remove");
    EXPECT_FALSE (manager->isFavorite ("Acme", "Pad"));
    // Removing a favourite keeps its preset file.
    EXPECT_TRUE (manager->getPresetFile ("Acme", "Pad").existsAsFile());
    EXPECT_EQ (items (presets (b)), juce::StringArray ({ "Lead  [Acme]" }));

    // The right-click menu does the same.
    clickRow (presets (b), 0, rightButton());
    runMessageLoopFor (50);
    juce::Component* menu = nullptr;
    // The popup is found by its component name among the desktop's top-level components; the last
    // match is kept.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
            menu = c;
    ASSERT_NE (menu, nullptr);
    // The menu is driven by key presses sent straight to it; the outcome is checked by "Lead" no
    // longer being a favourite.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessageLoopFor (50);
    EXPECT_FALSE (manager->isFavorite ("Acme", "Lead"));
    EXPECT_TRUE (items (presets (b)).isEmpty());
}

// A press on the question box closes the browser's call-out before the answer: the confirmed
// act is still carried out, and the deleted browser is never touched.
TEST_F (PresetBrowserTest, ConfirmedActsAfterTheBrowserHasGone)
{
    save ("Acme", "Pad");
    save ("Acme", "Lead");
    save ("Bravo", "Init");
    manager->setFavorite ("Acme", "Lead", true);

    struct Case
    {
        const char* what;
        std::function<void (PresetBrowser&)> ask;
        juce::String confirm;
        std::function<bool()> done;
    };

    // Each case reaches a question by a different path: a preset by right click, a favourite by
    // the Delete button, and a developer by right click.
    const Case cases[] = {
        { "preset by right click",
          [] (PresetBrowser& b) { clickRow (developers (b), 1); clickRow (presets (b), 1, rightButton()); },
          "Delete", [this] { return ! manager->getPresetFile ("Acme", "Pad").exists(); } },
        { "favourite by Delete",
          [] (PresetBrowser& b) { clickRow (developers (b), 0); clickRow (presets (b), 0); press (b, "Delete"); },
          "Remove", [this] { return ! manager->isFavorite ("Acme", "Lead"); } },
        { "developer by right click",
          [] (PresetBrowser& b) { clickRow (developers (b), 2, rightButton()); },
          "Delete", [this] { return manager->getCategories() == juce::StringArray ({ "Acme" }); } },
    };

    for (const auto& c : cases)
    {
        auto box = openInCallOut();
        ASSERT_NE (box, nullptr);
        c.ask (*boxed);
        ASSERT_NE (topAlert(), nullptr) << c.what;

        // Dismissing deletes the box and the browser inside it; the SafePointer going null
        // confirms this before the answer is given.
        box->dismiss();
        runMessageLoopFor (50);
        ASSERT_EQ (box, nullptr);

        // The answer must still carry out the act even though the browser is gone.
        answerAlert (c.confirm);
        EXPECT_TRUE (c.done()) << c.what;
    }

    // The manager gone as well (the editor closed): the answer does nothing.
    auto box = openInCallOut();
    // After the cases, "Acme" holds only "Lead", so row 0 is "Lead".
    clickRow (developers (*boxed), 1);
    clickRow (presets (*boxed), 0, rightButton());
    box->dismiss();
    runMessageLoopFor (50);
    manager.reset();
    answerAlert ("Delete");
    // A new manager on the same folders confirms that the file is still there.
    EXPECT_TRUE (PresetManager (appData, moduleDir).getPresetFile ("Acme", "Lead").existsAsFile());
}

TEST_F (PresetBrowserTest, LongRowTextEndsWithAnEllipsisBeforeTheStar)
{
    const juce::String longName ("A preset name far too long for the list to show it whole");
    save ("Acme", longName);
    auto& b = open();
    clickRow (developers (b), 1);

    auto& list = presets (b);
    // A transparent image one row high, painted by the model directly, outside any list.
    juce::Image image (juce::Image::ARGB, list.getWidth(), 22, true);
    juce::Graphics g (image);
    list.getModel()->paintListBoxItem (0, g, list.getWidth(), 22, false);

    // Nothing of the text reaches the star column's left part.
    int inked = 0;
    // Columns from width - 26 to width - 21 lie just left of the star and must stay empty of ink.
    for (int x = list.getWidth() - 26; x < list.getWidth() - 20; ++x)
        for (int y = 0; y < 22; ++y)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (inked, 0);
    // The star's outline is drawn around its centre.
    int starInk = 0;
    // The star area spans width - 20 to width - 7 across rows 4 to 17; more than ten inked pixels
    // there count as its outline.
    for (int x = list.getWidth() - 20; x < list.getWidth() - 6; ++x)
        for (int y = 4; y < 18; ++y)
            starInk += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (starInk, 10);
}
} // namespace
} // namespace vellmox::test
