// The editor's preset browser under real presses through XTest: a right click on a favourite
// opens its menu over the pointer and leaves the browser open, wherever the browser sits and
// whichever side of the press (the framework's or the raw one) is read first; a later press in
// the menu or in a question box closes it. The click that opens the browser never closes it.
#include "editor/x11/DesktopX11.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "editor/presets/PresetBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/presets/PresetUiSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"

namespace vellmox::test
{
namespace
{
// How the event loop's descriptors are served after a press: as the loop runs, or one at a
// time the way a host's run loop does, the framework's or the product's X connection first.
enum class Order { eventLoop, frameworkFirst, rawPressFirst };

// The popup menu on the screen, or nullptr.
juce::Component* shownMenu (XcbTestConnection& x)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && serverShows (x, c))
            return c;

    return nullptr;
}

class PresetBrowserPresses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (hands.display, nullptr);
        ASSERT_TRUE (x.isOpen());
        auto* desktop = DesktopX11::get();
        ASSERT_NE (desktop, nullptr);
        ASSERT_TRUE (desktop->hasRawPresses());
        pressListener = desktop->addPressListener ([this] (int button) { rawPresses.push_back (button); });
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tarnwhistle").deleteRecursively();
        processor = std::make_unique<VellmoxProcessor>();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeAllModals();
        editor.reset();
        runMessageLoopFor (30);
        processor.reset();
        DesktopX11::get()->removePressListener (pressListener);
    }

    // The editor at a place on the screen, with one favourite preset of the developer Acme.
    void openEditorAt (int left)
    {
        editor = std::make_unique<VellmoxEditor> (*processor);
        editor->setTopLeftPosition (left, 100);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return serverShows (x, editor.get()); }));

        PresetManager::Preset preset;
        preset.name = "Warm";
        preset.category = "Acme";
        preset.pluginPath = "/plugins/Reverb.vst3";
        ASSERT_TRUE (main().presetManager.savePreset (preset));
        main().presetManager.setFavorite ("Acme", "Warm", true);
    }

    MainComponent& main() { return *editor->mainComponent; }

    void click (juce::Point<int> logical, unsigned int button = 1)
    {
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
        hands.moveTo (p.x, p.y);
        hands.button (true, button);
        hands.button (false, button);
    }

    juce::Point<int> rowCentre (juce::ListBox& list, int row)
    {
        return list.localPointToGlobal (list.getRowPosition (row, true).getCentre());
    }

    using Browser = juce::Component::SafePointer<PresetBrowser>;

    // Opens the browser with a click on "Presets", the framework's side of the click served
    // first, as a busy host's loop may serve it: the click's own raw press is still unread when
    // the browser's hook is added (the test's listener keeps presses selected), and it must not
    // count as a press outside the browser.
    Browser openBrowser()
    {
        click (main().presetsButton.getScreenBounds().getCentre());
        EXPECT_TRUE (pollUntil ([this] { serveDescriptors (false); return main().outsideClickHook != nullptr; }));
        EXPECT_TRUE (runMessageLoopUntil ([this] { return serverShows (x, main().presetCallOut.getComponent()); }));
        runPostedCalls();
        EXPECT_NE (main().outsideClickHook, nullptr);
        return main().presetCallOut != nullptr ? findChild<PresetBrowser> (*main().presetCallOut, {}) : nullptr;
    }

    juce::ListBox& list (PresetBrowser& browser, const char* name) { return *findChild<juce::ListBox> (browser, name); }

    // The rows of the browser's preset list; -1 once the browser has gone.
    int presetRows (const Browser& browser) { return browser != nullptr ? list (*browser, "presets").getModel()->getNumRows() : -1; }

    // Lets every posted call run, the outside-click hook's included.
    void runPostedCalls()
    {
        bool ran = false;
        juce::MessageManager::callAsync ([&ran] { ran = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&ran] { return ran; }));
    }

    // A right click at a point, its two sides served in the given order, until the raw press
    // has been read and the framework has opened what the click opens.
    void rightClick (juce::Point<int> logical, Order order, const std::function<bool()>& opened)
    {
        const auto pressesBefore = rawPresses.size();
        const auto rawPressRead = [this, pressesBefore] { return rawPresses.size() > pressesBefore; };
        click (logical, 3);

        if (order == Order::frameworkFirst)
        {
            ASSERT_TRUE (pollUntil ([&] { serveDescriptors (false); return opened(); }));
            ASSERT_TRUE (pollUntil ([&] { serveDescriptors (true); return rawPressRead(); }));
        }
        else if (order == Order::rawPressFirst)
        {
            ASSERT_TRUE (pollUntil ([&] { serveDescriptors (true); return rawPressRead(); }));
            ASSERT_TRUE (pollUntil ([&] { serveDescriptors (false); return opened(); }));
        }

        ASSERT_TRUE (runMessageLoopUntil ([&] { return rawPressRead() && opened(); }));
        runPostedCalls();
    }

    XTestHands hands;
    XcbTestConnection x;
    std::unique_ptr<VellmoxProcessor> processor;
    std::unique_ptr<VellmoxEditor> editor;
    int pressListener = 0;
    std::vector<int> rawPresses;
};

TEST_F (PresetBrowserPresses, RightClickOnAFavouriteLeavesTheBrowserOpenInEveryTry)
{
    struct Placement { const char* half; int editorX; bool browserOnTheLeft; };
    struct Sequence { const char* name; Order order; };
    const Placement placements[] { { "left", -300, true }, { "right", 320, false } };
    const Sequence sequences[] { { "as the event loop runs", Order::eventLoop },
                                 { "the framework's press read first", Order::frameworkFirst },
                                 { "the raw press read first", Order::rawPressFirst } };
    constexpr int triesEach = 4;

    for (const auto& placement : placements)
    {
        SCOPED_TRACE (placement.half);
        openEditorAt (placement.editorX);
        auto browser = openBrowser();
        ASSERT_NE (browser, nullptr);
        const auto boxCentre = main().presetCallOut->getScreenBounds().getCentreX();
        EXPECT_EQ (boxCentre < 640, placement.browserOnTheLeft) << boxCentre;

        click (rowCentre (list (*browser, "categories"), 0)); // Favorites
        ASSERT_TRUE (runMessageLoopUntil ([&] { return presetRows (browser) == 1; }));

        for (const auto& sequence : sequences)
        {
            for (int attempt = 0; attempt < triesEach; ++attempt)
            {
                SCOPED_TRACE (juce::String (sequence.name) + ", try " + juce::String (attempt + 1));
                // Each click a little apart from the last, so that no two make a double click.
                const auto at = rowCentre (list (*browser, "presets"), 0).translated (attempt * 24 - 36, 0);
                rightClick (at, sequence.order, [this] { return shownMenu (x) != nullptr; });
                EXPECT_NE (main().presetCallOut, nullptr);
                EXPECT_NE (main().outsideClickHook, nullptr);

                if (main().presetCallOut == nullptr || browser == nullptr)
                    return;

                const auto menuWindow = windowOf (shownMenu (x));
                juce::PopupMenu::dismissAllActiveMenus();
                ASSERT_TRUE (runMessageLoopUntil ([this, menuWindow] { return ! x.isViewable (menuWindow)
                                                                        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
            }
        }

        juce::PopupMenu::dismissAllActiveMenus();
        closeAllModals();
        editor.reset();
        runMessageLoopFor (30);
    }
}

TEST_F (PresetBrowserPresses, ALaterPressInTheMenuOrAQuestionBoxClosesTheBrowser)
{
    openEditorAt (100);

    // The favourite's menu: its item under a press.
    {
        auto browser = openBrowser();
        ASSERT_NE (browser, nullptr);
        click (rowCentre (list (*browser, "categories"), 0));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return presetRows (browser) == 1; }));
        ASSERT_NE (browser, nullptr);
        rightClick (rowCentre (list (*browser, "presets"), 0), Order::eventLoop, [this] { return shownMenu (x) != nullptr; });
        ASSERT_NE (main().presetCallOut, nullptr);

        click (shownMenu (x)->getScreenBounds().getCentre());
        EXPECT_TRUE (runMessageLoopUntil ([this] { return main().presetCallOut == nullptr && main().outsideClickHook == nullptr; }));
    }

    // The question of a preset's right click in the developer's list, under a press.
    {
        auto browser = openBrowser();
        ASSERT_NE (browser, nullptr);
        auto& categories = list (*browser, "categories");
        const auto acme = dynamic_cast<PresetBrowser::ListModel*> (categories.getModel())->items.indexOf ("Acme");
        ASSERT_GT (acme, 0);
        click (rowCentre (categories, acme));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return presetRows (browser) == 1; }));
        ASSERT_NE (browser, nullptr);

        rightClick (rowCentre (list (*browser, "presets"), 0), Order::eventLoop, [this] { return serverShows (x, topAlert()); });
        ASSERT_NE (main().presetCallOut, nullptr);
        ASSERT_EQ (topAlert()->getName(), "Delete Preset");

        // The two windows overlap, in either order: press where only the question box is.
        const auto question = topAlert()->getScreenBounds().reduced (8);
        const auto boxArea = main().presetCallOut->getScreenBounds();
        std::optional<juce::Point<int>> onQuestionOnly;
        for (auto p : { question.getCentre(), question.getTopLeft(), question.getTopRight(), question.getBottomLeft(),
                        question.getBottomRight(), juce::Point<int> (question.getX(), question.getCentreY()),
                        juce::Point<int> (question.getRight(), question.getCentreY()) })
            if (! onQuestionOnly && ! boxArea.contains (p))
                onQuestionOnly = p;

        ASSERT_TRUE (onQuestionOnly.has_value());
        click (*onQuestionOnly);
        EXPECT_TRUE (runMessageLoopUntil ([this] { return main().presetCallOut == nullptr && main().outsideClickHook == nullptr; }));
        EXPECT_NE (topAlert(), nullptr); // the question stays, to be answered after the browser has gone
    }
}
} // namespace
} // namespace vellmox::test
