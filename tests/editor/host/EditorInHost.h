#pragma once

// The plug-in's editor as a VST3 host shows it: the framework's client wraps the editor in a
// component of its own and attaches that into the host's window as a child window
// (Component::addToDesktop with the host's window); presses and keys come through XTest.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/host/HostWindow.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#undef KeyPress // an X event type, not the framework's class

#include <optional>

namespace vellmox::test
{
// Every press and release the framework handles, so that a test waits for its own press.
struct PressWatch : public juce::MouseListener
{
    PressWatch() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~PressWatch() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override { lastPressed = e.eventComponent; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    juce::Component::SafePointer<juce::Component> lastPressed;
    int releases = 0;
};

// The keys that reached the editor's window without a text field taking them.
struct KeySpy : public juce::KeyListener
{
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { ++keys; return false; }
    int keys = 0;
};

// Restores a state that hosts the fixture, as a host opens a project.
inline void restoreHosting (VellmoxProcessor& processor, const juce::String& fixture)
{
    VellmoxProcessor source;
    source.hostedDescription = describeUserFixture (fixture);
    source.hasHostedPlugin = true;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A plug-in description whose file is gone: its load fails.
inline juce::PluginDescription missingPlugin()
{
    auto description = describeFixture ("VxTestEffect");
    description.name = "Gone";
    description.fileOrIdentifier = makeTempFolder ("gone").getChildFile ("Gone.vst3").getFullPathName();
    return description;
}

class EditorInHost
{
public:
    EditorInHost (VellmoxProcessor& processor, HostWindow& hostWindow)
        : host (hostWindow), editor (std::make_unique<VellmoxEditor> (processor))
    {
        view.addAndMakeVisible (*editor);
        view.setSize (editor->getWidth(), editor->getHeight());
        view.addToDesktop (0, host.nativeHandle());
        view.setVisible (true);
        opened = runMessageLoopUntil ([this] { return host.isViewable (window()) && main().isShowing(); });
    }

    ~EditorInHost() { close(); }

    // Deletes the editor, as the host closes its view.
    void close()
    {
        if (editor == nullptr)
            return;

        view.removeChildComponent (editor.get());
        editor.reset();
        view.removeFromDesktop();
    }

    MainComponent& main() { return *editor->mainComponent; }

    // The editor's X window, or that of another window of the plug-in.
    xcb_window_t window() { return windowOf (view); }

    static xcb_window_t windowOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (xcb_window_t) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    // The root position of a point of c (its centre by default), in any window of the plug-in.
    std::optional<juce::Point<int>> rootPositionOf (juce::Component& c, std::optional<juce::Point<int>> local = {})
    {
        auto* top = c.getTopLevelComponent();
        auto* peer = top->getPeer();

        if (peer == nullptr || ! c.isShowing())
            return {};

        const auto logical = top->getLocalPoint (&c, local.value_or (c.getLocalBounds().getCentre()));
        const auto physical = (logical.toFloat() * (float) peer->getPlatformScaleFactor()).roundToInt();
        return host.rootPositionOf (windowOf (*top), physical);
    }

    // Presses and releases the left button at a point of c (its centre by default) through
    // XTest; true once the framework has handled both and the press went to c or inside it.
    bool press (juce::Component& c, std::optional<juce::Point<int>> local = {})
    {
        const auto at = rootPositionOf (c, local);

        if (! at.has_value())
            return false;

        const auto root = *at;
        const auto before = presses.releases;
        hands.click (root.x, root.y);

        if (! runMessageLoopUntil ([&] { return presses.releases > before; }))
            return false;

        auto* pressed = presses.lastPressed.getComponent();
        return pressed == &c || c.isParentOf (pressed);
    }

    void type (KeySym sym)
    {
        hands.key (sym, true);
        hands.key (sym, false);
    }

    int keyCode (KeySym sym) { return (int) hands.keycodeOf (sym); }

    // The framework's VST3 client's own wrapper: opaque and brought to the front on a press.
    struct ClientView : public juce::Component
    {
        ClientView()
        {
            setOpaque (true);
            setBroughtToFrontOnMouseClick (true);
        }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getWidth(), child->getHeight());
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    HostWindow& host;
    XTestHands hands;
    PressWatch presses;
    ClientView view;
    std::unique_ptr<VellmoxEditor> editor;
    bool opened = false;
};
} // namespace vellmox::test
