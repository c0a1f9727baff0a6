// Questions and warnings under a window manager (openbox, started here): those that the preset
// browser, the save dialog and the plug-in browser open come up above the window that opened
// them, whole on the screen with no button covered, and a real click on their button answers.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "editor/browser/PluginBrowser.h"
#include "editor/presets/PresetBrowser.h"
#include "editor/presets/SavePresetDialog.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"
#include "tests/editor/presets/PresetUiSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// The environment handed to the spawned window manager.
extern char** environ;

namespace vellmox::test
{
namespace
{
// The window manager, for the whole program.
class Openbox
{
public:
    // Launches openbox through PATH with stdout and stderr sent to /dev/null. It then waits up to
    // 10000 ms for openbox to announce itself; a spawned process that never announces counts as
    // failure.
    bool start (xcb_connection_t* c, xcb_window_t root)
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);
        char name[] = "openbox", sm[] = "--sm-disable";
        char* argv[] = { name, sm, nullptr };
        const auto spawned = posix_spawnp (&pid, "openbox", &files, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&files);

        // Running once it announces itself on the root window.
        return spawned && pollUntil ([&] { return supportingWmCheck (c, root) != XCB_WINDOW_NONE; }, 10000);
    }

    // SIGTERM, then a blocking wait that reaps the child. Resetting pid makes a second call do
    // nothing.
    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            pid = 0;
        }
    }

private:
    // Reads the root window's _NET_SUPPORTING_WM_CHECK property. It returns the window only when
    // the value is exactly one 4-byte window id, and XCB_WINDOW_NONE otherwise, including when the
    // atom or reply fails.
    static xcb_window_t supportingWmCheck (xcb_connection_t* c, xcb_window_t root)
    {
        static constexpr char atomName[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply (c, xcb_intern_atom (c, 0, sizeof (atomName) - 1, atomName), nullptr);
        xcb_window_t window = XCB_WINDOW_NONE;

        if (atom != nullptr)
        {
            if (auto* reply = xcb_get_property_reply (c, xcb_get_property (c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr))
            {
                if (xcb_get_property_value_length (reply) == 4)
                    window = *static_cast<xcb_window_t*> (xcb_get_property_value (reply));
                // xcb replies are malloc'd and owned by the caller, hence std::free.
                std::free (reply);
            }
            std::free (atom);
        }

        return window;
    }

    pid_t pid = 0;
};

// One instance, started and stopped once for the whole suite.
Openbox openbox;

class QuestionStacking : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A short-lived connection used only to start openbox; each test opens its own.
        XTestHands connection;
        ASSERT_NE (connection.display, nullptr);
        ASSERT_TRUE (openbox.start (connection.display, connection.x.root())) << "openbox did not start";
    }

    static void TearDownTestSuite() { openbox.stop(); }

    void SetUp() override
    {
        ASSERT_NE (hands.display, nullptr);
        ASSERT_TRUE (x.isOpen());
        // Both data directories are wiped, so every test starts with no saved presets.
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tarnwhistle").deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox").deleteRecursively();
        processor = std::make_unique<VellmoxProcessor>();
        processor->prepareToPlay (44100.0, 512);
    }

    // Modals close before the editor goes, and the message loop runs before the processor is
    // destroyed. This order keeps the editor from outliving the processor it was built with.
    void TearDown() override
    {
        closeAllModals();
        editor.reset();
        runMessageLoopFor (50);
        processor.reset();
    }

    MainComponent& main() { return *editor->mainComponent; }

    // The editor as a window the window manager frames, placed so that a control's centre lies
    // at a point of the screen (physical coordinates).
    void openEditorWith (juce::Component& (*control) (MainComponent&), juce::Point<int> at)
    {
        // The target point is physical and the editor's position is logical. The control's centre,
        // in editor coordinates, is subtracted from the logical point to get the editor's
        // top-left.
        editor = std::make_unique<VellmoxEditor> (*processor);
        auto& c = control (main());
        const auto offset = editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
        const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (at);
        editor->setTopLeftPosition (logical - offset);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return x.isViewable (windowOf (editor.get())); }));

        // The window manager may still move the window where it chose while it maps it, and
        // does so late on a busy machine: the window is asked back until it has stayed put.
        const auto inPlace = [&]
        {
            // Drift of 4 pixels or more triggers a fresh position request. Less is treated as in
            // place.
            if (physicalCentreOf (c).getDistanceFrom (at) >= 4)
                editor->setTopLeftPosition (logical - offset);

            return physicalCentreOf (c).getDistanceFrom (at) < 4 && serverShows (x, editor.get());
        };

        // The check runs twice, 300 ms apart, so a move the window manager makes late is caught
        // and undone.
        ASSERT_TRUE (runMessageLoopUntil (inPlace)) << physicalCentreOf (c).toString();
        runMessageLoopFor (300);
        ASSERT_TRUE (runMessageLoopUntil (inPlace)) << physicalCentreOf (c).toString();
    }

    static juce::Point<int> physicalCentreOf (juce::Component& c)
    {
        auto& displays = juce::Desktop::getInstance().getDisplays();
        return displays.logicalToPhysical (c.getScreenBounds()).getCentre();
    }

    // Move, press, release. It stops at, and returns false on, the first step that fails.
    bool clickAt (juce::Point<int> physical, unsigned int button = 1)
    {
        return hands.moveTo (physical.x, physical.y) && hands.button (true, button) && hands.button (false, button);
    }

    bool clickOn (juce::Component& c, unsigned int button = 1) { return clickAt (physicalCentreOf (c), button); }

    bool clickRow (juce::ListBox& list, int row, unsigned int button = 1)
    {
        // Clicks 20 pixels from the row's left edge, at its vertical centre.
        const auto local = list.getRowPosition (row, true).getCentre().withX (20);
        auto& displays = juce::Desktop::getInstance().getDisplays();
        return clickAt (displays.logicalToPhysical (list.localPointToGlobal (local)), button);
    }

    // The child of the root that holds a window (its frame under the window manager).
    xcb_window_t topLevelOf (xcb_window_t window)
    {
        // Walks up parents until one's parent is the root. It gives XCB_WINDOW_NONE when a query
        // fails or after 64 levels.
        auto* c = hands.display;

        for (int depth = 0; window != XCB_WINDOW_NONE && depth < 64; ++depth)
        {
            auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, window), nullptr);

            if (tree == nullptr)
                return XCB_WINDOW_NONE;

            const auto parent = tree->parent, root = tree->root;
            std::free (tree);

            if (parent == root)
                return window;

            window = parent;
        }

        return XCB_WINDOW_NONE;
    }

    // The root's children, bottom first.
    std::vector<xcb_window_t> stackingOrder()
    {
        // query_tree lists the root's children bottom to top, so a later index means higher in the
        // stack.
        auto* c = hands.display;
        std::vector<xcb_window_t> order;

        if (auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, hands.x.root()), nullptr))
        {
            const auto* children = xcb_query_tree_children (tree);
            order.assign (children, children + xcb_query_tree_children_length (tree));
            std::free (tree);
        }

        return order;
    }

    bool isAbove (xcb_window_t upper, xcb_window_t lower)
    {
        const auto order = stackingOrder();
        const auto u = std::find (order.begin(), order.end(), upper), l = std::find (order.begin(), order.end(), lower);
        // False unless both windows are root children.
        return u != order.end() && l != order.end() && u > l;
    }

    // The visible windows stacked above a top-level window that cover part of an area.
    std::vector<xcb_window_t> windowsCovering (juce::Rectangle<int> physicalArea, xcb_window_t top)
    {
        // When top is not a root child, this returns a list holding XCB_WINDOW_NONE rather than an
        // empty one, so a caller testing empty() fails.
        std::vector<xcb_window_t> covering;
        const auto order = stackingOrder();
        auto it = std::find (order.begin(), order.end(), top);

        if (it == order.end())
            return { XCB_WINDOW_NONE };

        // Only windows after top in the order are above it. Unmapped ones are skipped.
        for (++it; it != order.end(); ++it)
            if (x.isViewable (*it) && x.rootBoundsOf (*it).intersects (physicalArea))
                covering.push_back (*it);

        return covering;
    }

    // The question now shown, once the window manager has framed and mapped it; then, after a
    // while for the window manager to settle, whether it lies above its opener, whole on the
    // screen, with none of its buttons covered.
    juce::AlertWindow* checkQuestion (const juce::String& title, juce::Component& opener)
    {
        juce::AlertWindow* alert = nullptr;
        EXPECT_TRUE (runMessageLoopUntil ([&]
        {
            alert = topAlert();
            const auto window = windowOf (alert);
            // Framed, and where the box placed itself: a window manager that is slow to place the
            // frame shows it elsewhere first.
            return alert != nullptr && x.isViewable (window) && topLevelOf (window) != window && serverShows (x, alert)
                && x.rootBoundsOf (window).getPosition()
                       == juce::Desktop::getInstance().getDisplays().logicalToPhysical (alert->getScreenBounds()).getPosition();
        }));

        if (alert == nullptr)
            return nullptr;

        EXPECT_EQ (alert->getName(), title);
        // Waits 300 ms for the window manager to settle before checking stacking.
        runMessageLoopFor (300);

        auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto top = topLevelOf (windowOf (alert));
        const auto openerTop = topLevelOf (windowOf (&opener));
        // Stacking above the opener only matters if the two overlap, so the test requires overlap.
        EXPECT_TRUE (displays.logicalToPhysical (opener.getScreenBounds()).intersects (x.rootBoundsOf (top)))
            << "the question does not overlap its opener: nothing to show";
        EXPECT_TRUE (isAbove (top, openerTop)) << title << " is below the window that opened it";

        // The screen is taken as screen 0 of the connection, from (0, 0).
        const juce::Rectangle<int> screen (0, 0, x.screen (0)->width_in_pixels, x.screen (0)->height_in_pixels);
        EXPECT_TRUE (screen.contains (x.rootBoundsOf (top))) << x.rootBoundsOf (top).toString();

        // Only TextButton children are checked. Each must have no viewable window stacked above
        // the frame over any part of it.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                EXPECT_TRUE (windowsCovering (displays.logicalToPhysical (button->getScreenBounds()), top).empty())
                    << "\"" << button->getButtonText() << "\" is covered";

        return alert;
    }

    juce::File presetsDir() { return main().presetManager.getPresetsDirectory(); }

    static juce::Component& presetsButton (MainComponent& m) { return m.presetsButton; }
    static juce::Component& saveNewButton (MainComponent& m) { return m.saveNewButton; }
    static juce::Component& loadButton (MainComponent& m) { return m.loadButton; }

    // The preset browser opened by a click on "Presets", with Acme's presets listed.
    PresetBrowser* openPresetBrowser()
    {
        // Saves two presets, "Keys" and "Lead", under category "Acme" before the browser opens, so
        // the browser lists them.
        PresetManager::Preset p;
        p.category = "Acme";
        p.pluginPath = "/plugins/Synth.vst3";
        for (auto name : { "Keys", "Lead" })
        {
            p.name = name;
            EXPECT_TRUE (main().presetManager.savePreset (p));
        }

        EXPECT_TRUE (clickOn (main().presetsButton));
        EXPECT_TRUE (runMessageLoopUntil ([this] { return main().presetCallOut != nullptr && serverShows (x, main().presetCallOut.getComponent()); }));

        if (main().presetCallOut == nullptr)
            return nullptr;

        auto* browser = findChild<PresetBrowser> (*main().presetCallOut, {});
        auto& developers = *findChild<juce::ListBox> (*browser, "categories");
        // Clicks the categories list's second row, then waits until the presets list holds both
        // presets.
        EXPECT_TRUE (clickRow (developers, 1));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return findChild<juce::ListBox> (*browser, "presets")->getModel()->getNumRows() == 2; }));
        return browser;
    }

    XTestHands hands;
    XcbTestConnection x;
    std::unique_ptr<VellmoxProcessor> processor;
    std::unique_ptr<VellmoxEditor> editor;
};

// Where the question of each kind comes up: centred on the screen, over the preset browser.
constexpr juce::Point<int> aboveTheCentre { 640, 300 };

TEST_F (QuestionStacking, DeletePresetComesUpAboveThePresetBrowser)
{
    openEditorWith (presetsButton, aboveTheCentre);
    auto* browser = openPresetBrowser();
    ASSERT_NE (browser, nullptr);
    // The SafePointer goes null if the call-out box is deleted. The later ASSERT_NE relies on this
    // to check that the browser stayed open.
    juce::Component::SafePointer<juce::CallOutBox> box (main().presetCallOut.getComponent());

    // Row 1 is "Lead"; button 3 is the right button.
    ASSERT_TRUE (clickRow (*findChild<juce::ListBox> (*browser, "presets"), 1, 3)); // right click on "Lead"
    auto* question = checkQuestion ("Delete Preset", *box);
    ASSERT_NE (question, nullptr);

    ASSERT_TRUE (clickOn (*findButton (*question, "Delete")));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! presetsDir().getChildFile ("Acme/Lead.xml").exists(); }));
    EXPECT_TRUE (presetsDir().getChildFile ("Acme/Keys.xml").existsAsFile());
}

TEST_F (QuestionStacking, DeleteDeveloperComesUpAboveThePresetBrowserAndTheBrowserGoesBackOnTop)
{
    openEditorWith (presetsButton, aboveTheCentre);
    auto* browser = openPresetBrowser();
    ASSERT_NE (browser, nullptr);
    juce::Component::SafePointer<juce::CallOutBox> box (main().presetCallOut.getComponent());

    // Cancelled with Escape: the browser stays open and goes back on top of the editor.
    ASSERT_TRUE (clickOn (*findButton (*browser, "Delete")));
    auto* question = checkQuestion ("Delete Developer", *box);
    ASSERT_NE (question, nullptr);
    const auto questionTop = topLevelOf (windowOf (question));
    // Escape cancels the question without deleting anything.
    ASSERT_TRUE (hands.key (XK_Escape, true) && hands.key (XK_Escape, false));
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }));
    ASSERT_NE (box, nullptr);
    // Waits until the question's frame is unmapped, so the stacking is read after it is gone.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! x.isViewable (questionTop); }));
    runMessageLoopFor (300);
    // The box's own window is compared, not a frame. The test expects it directly under the root,
    // and topmost of all.
    EXPECT_TRUE (isAbove (windowOf (box.getComponent()), topLevelOf (windowOf (editor.get()))));
    EXPECT_EQ (stackingOrder().back(), windowOf (box.getComponent()));

    ASSERT_TRUE (clickOn (*findButton (*browser, "Delete")));
    question = checkQuestion ("Delete Developer", *box);
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (clickOn (*findButton (*question, "Delete")));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! presetsDir().getChildFile ("Acme").exists(); }));
}

TEST_F (QuestionStacking, TheSaveDialogsWarningComesUpAboveTheDialog)
{
    // A loaded plug-in is needed before "Save New" opens its dialog.
    openEditorWith (saveNewButton, { 640, 440 });
    const auto effect = describeFixture ("VxTestEffect");
    main().scanDatabase.knownList.addType (effect);
    main().loadPlugin (effect);
    ASSERT_NE (processor->pluginSlot.instance, nullptr);

    ASSERT_TRUE (clickOn (main().saveNewButton));
    SavePresetDialog* dialog = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        dialog = main().saveCallOut != nullptr ? findChild<SavePresetDialog> (*main().saveCallOut, {}) : nullptr;
        return dialog != nullptr && serverShows (x, main().saveCallOut.getComponent());
    }));
    juce::Component::SafePointer<juce::CallOutBox> box (main().saveCallOut.getComponent());

    // Ctrl+A and BackSpace empty the name.
    auto* nameEditor = findChild<juce::TextEditor> (*dialog, {});
    ASSERT_TRUE (clickOn (*nameEditor));
    // Keys go to the X input focus, so both the editor's focus and the server's focus on the box
    // window are awaited.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return nameEditor->hasKeyboardFocus (false) && x.inputFocus() == windowOf (box.getComponent()); }));
    // Ctrl+A selects the whole name, and BackSpace then deletes it.
    ASSERT_TRUE (hands.key (XK_Control_L, true) && hands.key (XK_a, true) && hands.key (XK_a, false) && hands.key (XK_Control_L, false));
    ASSERT_TRUE (hands.key (XK_BackSpace, true) && hands.key (XK_BackSpace, false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return nameEditor->isEmpty(); }));
    ASSERT_TRUE (clickOn (*findButton (*dialog, "Save")));

    auto* warning = checkQuestion ("Save Preset", *box);
    ASSERT_NE (warning, nullptr);
    EXPECT_TRUE (warning->getDescription().contains ("Please enter a preset name."));
    ASSERT_TRUE (clickOn (*findButton (*warning, "OK")));
    EXPECT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }));
    // Searches the presets directory recursively: the empty name saved no file anywhere.
    EXPECT_EQ (presetsDir().findChildFiles (juce::File::findFiles, true, "*.xml").size(), 0);
}

TEST_F (QuestionStacking, AllowPluginScanComesUpAboveThePluginBrowser)
{
    openEditorWith (loadButton, { 400, 300 });
    ASSERT_TRUE (clickOn (main().loadButton));
    // Clicking Load opens the plug-in browser and, with it, a question. Both are awaited.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return main().browserWindow != nullptr && topAlert() != nullptr; }));

    auto* question = checkQuestion ("Allow Plugin Scan", *main().browserWindow);
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (clickOn (*findButton (*question, "Cancel")));
    EXPECT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }));
    // Cancel leaves the scan unstarted.
    EXPECT_EQ (main().browserWindow->content->scanThread, nullptr);
}
} // namespace
} // namespace vellmox::test
