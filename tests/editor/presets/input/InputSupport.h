#pragma once

// The user's hands on the test's own X server: pointer, buttons and keys through XTest on a
// connection of the test's own. A click waits until the window it aims at is the one under the
// pointer, and returns once the framework has delivered the release; keys wait until the window
// they are meant for holds the X input focus.
#include "tests/editor/presets/PresetUiSupport.h"
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "editor/presets/SavePresetDialog.h"
#include "engine/VellmoxProcessor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vellmox::test
{
class Hands : private juce::MouseListener
{
public:
    Hands() : display (XOpenDisplay (nullptr))
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }

    ~Hands() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isReady() const noexcept { return display != nullptr; }

    // A press and release of a button at a point of a component (in its own coordinates),
    // with a modifier key held when one is given.
    bool click (juce::Component& target, juce::Point<int> local, unsigned int button = 1, KeySym heldKey = NoSymbol)
    {
        const auto window = windowOf (target);
        moveTo (target.localPointToGlobal (local));

        if (window == 0 || ! runMessageLoopUntil ([&] { return windowUnderPointer() == window; }))
            return false;

        const auto held = heldKey != NoSymbol ? XKeysymToKeycode (display, heldKey) : 0;

        if (held != 0)
            XTestFakeKeyEvent (display, held, True, CurrentTime);

        const auto before = releases;
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);

        if (held != 0)
            XTestFakeKeyEvent (display, held, False, CurrentTime);

        XSync (display, False);
        return runMessageLoopUntil ([&] { return releases > before; });
    }

    bool clickCentre (juce::Component& target, unsigned int button = 1)
    {
        return click (target, target.getLocalBounds().getCentre(), button);
    }

    // One key, pressed and released into the window that holds the component.
    bool tap (juce::Component& target, KeySym sym)
    {
        const auto window = windowOf (target);

        if (window == 0 || ! runMessageLoopUntil ([&] { return focusedWindow() == window; }))
            return false;

        const auto code = XKeysymToKeycode (display, sym);

        if (code == 0)
            return false;

        // Characters on the shifted level of their key are typed with Shift held.
        int perCode = 0;
        auto* syms = XGetKeyboardMapping (display, code, 1, &perCode);
        const bool shifted = syms != nullptr && perCode > 1 && syms[0] != sym && syms[1] == sym;
        XFree (syms);
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);

        if (shifted)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);

        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        if (shifted)
            XTestFakeKeyEvent (display, shift, False, CurrentTime);

        XSync (display, False);
        return true;
    }

    // Printable ASCII text, key by key (its keysyms are its character codes).
    bool type (juce::Component& target, const juce::String& text)
    {
        for (auto c : text)
            if (c < 0x20 || c > 0x7e || ! tap (target, (KeySym) c))
                return false;

        return true;
    }

    // The X window of the component's top-level peer, 0 while it has none.
    static Window windowOf (juce::Component& component)
    {
        auto* peer = component.getPeer();
        return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    Window focusedWindow() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus;
    }

private:
    void moveTo (juce::Point<int> logical)
    {
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XSync (display, False);
    }

    // The top-level window under the pointer (no window manager frames them here).
    Window windowUnderPointer() const
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return child;
    }

    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    Display* display;
    int releases = 0;
};

// An editor on the desktop hosting the fixture effect, driven by the hands.
class EditorWithFixtureEffect : public ::testing::Test
{
protected:
    // Creates the processor and its editor and loads the fixture effect into them.
    void openEditor()
    {
        processor = std::make_unique<VellmoxProcessor>();
        processor->prepareToPlay (44100.0, 512);
        editor = std::make_unique<VellmoxEditor> (*processor);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopFor (50);

        const auto effect = describeFixture ("VxTestEffect");
        main().scanDatabase.knownList.addType (effect);
        main().loadPlugin (effect);
        ASSERT_NE (processor->pluginSlot.instance, nullptr);
    }

    void TearDown() override
    {
        closeAllModals();
        editor.reset();
        runMessageLoopFor (30);
        processor.reset();
    }

    MainComponent& main() { return *editor->mainComponent; }

    // The dialog opened by a click on the save-as-new button, once its name editor has the focus.
    SavePresetDialog* openSaveDialog()
    {
        if (! hands.clickCentre (main().saveNewButton))
            return nullptr;

        SavePresetDialog* dialog = nullptr;
        runMessageLoopUntil ([&]
        {
            dialog = main().saveCallOut != nullptr ? findChild<SavePresetDialog> (*main().saveCallOut, {}) : nullptr;
            return dialog != nullptr && findChild<juce::TextEditor> (*dialog, {})->hasKeyboardFocus (false);
        });
        return dialog;
    }

    Hands hands;
    std::unique_ptr<VellmoxProcessor> processor;
    std::unique_ptr<VellmoxEditor> editor;
};
} // namespace vellmox::test
