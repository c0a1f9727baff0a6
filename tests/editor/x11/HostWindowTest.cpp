// The editor attached into a host's window, as the framework's VST3 client attaches it, and the
// host hiding that window as Ardour does: unmapped through the host's own X connection, which
// the framework never hears of. The editor's other windows hide with it and open again from
// their buttons; a choice that arrives while it is hidden loads nothing.
#include "editor/x11/DesktopX11.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "editor/presets/PresetBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/presets/PresetUiSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"

namespace vellmox::test
{
namespace
{
// Sees every press and release the framework delivers.
struct DeliveredClicks : juce::MouseListener
{
    DeliveredClicks() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~DeliveredClicks() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
    void mouseUp (const juce::MouseEvent& e) override { released.push_back (e.eventComponent); }
    std::vector<juce::Component*> released;
};

class HostHidesTheEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (hands.display, nullptr);
        ASSERT_TRUE (x.isOpen());
        ASSERT_NE (DesktopX11::get(), nullptr);
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tarnwhistle").deleteRecursively();

        processor = std::make_unique<VellmoxProcessor>();
        processor->prepareToPlay (44100.0, 512);
        hostWindow = x.createWindow ({ 0, 0, 960, 540 }, 0x202020);
        ASSERT_NE (hostWindow, (xcb_window_t) XCB_WINDOW_NONE);

        editor = std::make_unique<VellmoxEditor> (*processor);
        editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
        editor->setVisible (true);
        ASSERT_TRUE (editorShown());

        effect = describeFixture ("VxTestEffect");
        main().scanDatabase.knownList.addType (effect);
    }

    void TearDown() override
    {
        closeAllModals();
        // The editor's window goes before the host's, as a host detaches the view first.
        editor.reset();
        runMessageLoopFor (30);
        processor.reset();
    }

    MainComponent& main() { return *editor->mainComponent; }

    bool editorShown()
    {
        return runMessageLoopUntil ([this] { return serverShows (editor.get()); });
    }

    // A window is on the X server's screen (presses land on it), or gone from it.
    bool serverShows (juce::Component* window) { return vellmox::test::serverShows (x, window); }

    void press (juce::Point<int> logical)
    {
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
        hands.moveTo (p.x, p.y);
        hands.button (true);
        hands.button (false);
    }

    void press (juce::Component& c) { press (c.getScreenBounds().getCentre()); }

    juce::Component* browserWindow() { return main().browserWindow.get(); }
    juce::Component* preferencesWindow() { return main().preferences->getWindow(); }

    XTestHands hands;
    XcbTestConnection x;
    xcb_window_t hostWindow = XCB_WINDOW_NONE;
    std::unique_ptr<VellmoxProcessor> processor;
    std::unique_ptr<VellmoxEditor> editor;
    juce::PluginDescription effect;
};

TEST_F (HostHidesTheEditor, OurWindowsHideWithItAndOpenAgainFromTheirButtons)
{
    struct Case
    {
        const char* name;
        std::function<juce::Button&()> button;
        std::function<juce::Component*()> window;
        std::function<void()> close;
    };

    const Case cases[] {
        { "the plug-in browser", [this]() -> juce::Button& { return main().loadButton; },
          [this] { return browserWindow(); }, [this] { main().browserWindow->setVisible (false); } },
        { "the preferences", [this]() -> juce::Button& { return main().preferencesButton; },
          [this] { return preferencesWindow(); }, [this] { main().preferences->getWindow()->closeButtonPressed(); } },
        { "the preset browser", [this]() -> juce::Button& { return main().presetsButton; },
          [this] { return (juce::Component*) main().presetCallOut.getComponent(); }, [this] { main().closePresetBrowser(); } },
        { "the save dialog", [this]() -> juce::Button& { return main().saveNewButton; },
          [this] { return (juce::Component*) main().saveCallOut.getComponent(); }, [this] { main().saveCallOut->dismiss(); } },
    };

    // The save dialog opens only with a plug-in hosted.
    main().loadPlugin (effect);
    ASSERT_NE (processor->pluginSlot.instance, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return main().saveNewButton.isEnabled() && serverShows (editor.get()); }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        press (c.button());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return serverShows (c.window()); }));

        // The window itself goes, not only the editor's handle to it: a dismissed call-out box
        // stays modal and on the screen, swallowing the next press, until its dismissal runs.
        const juce::Component::SafePointer<juce::Component> shown (c.window());
        const auto shownWindow = windowOf (shown);
        ASSERT_TRUE (x.unmap (hostWindow));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return (shown == nullptr || ! shown->isVisible()) && ! x.isViewable (shownWindow); }));

        ASSERT_TRUE (x.map (hostWindow));
        ASSERT_TRUE (editorShown());
        press (c.button());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return serverShows (c.window()); }));

        const auto window = windowOf (c.window());
        c.close();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! x.isViewable (window); }));
    }
}

TEST_F (HostHidesTheEditor, AChoiceArrivingWhileHiddenLoadsNothing)
{
    PresetManager::Preset preset;
    preset.name = "Warm";
    preset.category = "Acme";
    preset.pluginPath = effect.fileOrIdentifier;
    ASSERT_TRUE (main().presetManager.savePreset (preset));

    struct Case
    {
        const char* name;
        std::function<void()> open;
        // Presses that choose, made before the loop runs again; returns the component that
        // takes the last release.
        std::function<juce::Component*()> choose;
    };

    const Case cases[] {
        { "the plug-in browser's Load button",
          [this]
          {
              press (main().loadButton);
              ASSERT_TRUE (runMessageLoopUntil ([this] { return serverShows (browserWindow()); }));
              auto& list = *findChild<juce::ListBox> (*browserWindow(), "plugins");
              press (list.localPointToGlobal (list.getRowPosition (0, true).getCentre()));
              ASSERT_TRUE (runMessageLoopUntil ([&list] { return list.getSelectedRow() == 0; }));
          },
          [this]() -> juce::Component*
          {
              auto* load = &main().browserWindow->content->loadButton;
              press (*load);
              return load;
          } },
        { "a double click on a preset",
          [this]
          {
              press (main().presetsButton);
              ASSERT_TRUE (runMessageLoopUntil ([this] { return serverShows (main().presetCallOut.getComponent()); }));
              auto* browser = findChild<PresetBrowser> (*main().presetCallOut, {});
              auto& categories = *findChild<juce::ListBox> (*browser, "categories");
              const auto acme = dynamic_cast<PresetBrowser::ListModel*> (categories.getModel())->items.indexOf ("Acme");
              press (categories.localPointToGlobal (categories.getRowPosition (acme, true).getCentre()));
              auto& presets = *findChild<juce::ListBox> (*browser, "presets");
              ASSERT_TRUE (runMessageLoopUntil ([&presets] { return presets.getModel()->getNumRows() == 1; }));
          },
          [this]() -> juce::Component*
          {
              auto& presets = *findChild<juce::ListBox> (*findChild<PresetBrowser> (*main().presetCallOut, {}), "presets");
              const auto at = presets.localPointToGlobal (presets.getRowPosition (0, true).getCentre());
              press (at);
              press (at);
              return presets.getComponentAt (presets.getLocalPoint (nullptr, at));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        DeliveredClicks clicks;
        auto* last = c.choose();
        ASSERT_TRUE (x.unmap (hostWindow));

        // The framework delivers the choosing presses after the host hid the editor, before
        // the product's connection reads of it.
        ASSERT_TRUE (pollUntil ([&]
        {
            serveDescriptors (false);
            return std::count (clicks.released.begin(), clicks.released.end(), last) > 0;
        }));

        bool postedCallsRan = false;
        juce::MessageManager::callAsync ([&postedCallsRan] { postedCallsRan = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&postedCallsRan] { return postedCallsRan; }));
        EXPECT_EQ (processor->pluginSlot.instance, nullptr);
        EXPECT_EQ (main().statusLabel.getText(), "NO PLUGIN LOADED");

        ASSERT_TRUE (x.map (hostWindow));
        ASSERT_TRUE (editorShown());
        closeAllModals();
    }
}
} // namespace
} // namespace vellmox::test
