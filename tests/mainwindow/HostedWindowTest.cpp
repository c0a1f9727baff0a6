// The hosted plug-in's editor is a native X11 window: these tests read its real geometry from
// the X server, in this process and with the product module hosted the way a host hosts it.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
using namespace vellmox::test;
using juce::Rectangle;

// Opens the display that DISPLAY names. display is null when that fails, and the fixture then
// skips the test.
struct XConnection
{
    XConnection() : display (XOpenDisplay (nullptr)) {}
    ~XConnection() { if (display != nullptr) XCloseDisplay (display); }

    // A window's bounds relative to another window.
    Rectangle<int> boundsIn (Window window, Window reference)
    {
        // XSync makes the server handle all pending requests first, so the geometry reflects
        // changes already requested.
        XSync (display, False);
        XWindowAttributes attributes {};

        if (! XGetWindowAttributes (display, window, &attributes))
            return {};

        int x = 0, y = 0;
        Window child = 0;
        // Moves the window's origin into the reference window's coordinates; the width and height
        // come from its attributes.
        XTranslateCoordinates (display, window, reference, 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    // Every mapped window below root of exactly this size.
    std::vector<Window> findBySize (Window root, int w, int h)
    {
        std::vector<Window> found;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        // Depth-first walk: each child is tested and then its whole subtree is searched. The
        // children array is freed after the loop.
        if (! XQueryTree (display, root, &rootReturn, &parent, &children, &count))
            return found;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            // IsViewable requires the window and all its ancestors to be mapped.
            if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.width == w && attributes.height == h)
                found.push_back (children[i]);

            const auto below = findBySize (children[i], w, h);
            found.insert (found.end(), below.begin(), below.end());
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    Display* display;
};

// Depth-first search that returns the first XEmbedComponent, or null when the tree has none.
juce::XEmbedComponent* findEmbedded (juce::Component& c)
{
    if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (&c))
        return embedded;

    for (auto* child : c.getChildren())
        if (auto* found = findEmbedded (*child))
            return found;

    return nullptr;
}

// Needs the component to be on the desktop, because getPeer is null otherwise. The peer's native
// handle is its X window id.
Window windowOf (juce::Component& c) { return (Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle(); }

void saveSnapshot (juce::Component& c, const juce::String& name)
{
    // Snapshots are written only when VELLMOX_SNAPSHOT_DIR is set and not empty.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {});

    if (folder.isEmpty())
        return;

    juce::File file (juce::File (folder).getChildFile (name));
    // The old file is deleted first, because FileOutputStream appends to a file that already
    // exists.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

class HostedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() || x.display == nullptr)
            GTEST_SKIP() << "needs an X display";
    }

    XConnection x;
};

// Where the fixture's 320 x 200 editor belongs at the content size 748 x 500.
const Rectangle<int> fixtureEditorPlace (14, 62, 320, 200);

TEST_F (HostedWindow, TheNativeEditorSitsInTheLeftAreaBeforeAndAfterAResize)
{
    VellmoxProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;

    VellmoxEditor editor (processor);
    // The editor gets its own top-level window, so windowOf (editor) can serve as the reference
    // for coordinates.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    runMessageLoopFor (200);

    auto& main = *editor.mainComponent;
    ASSERT_NE (main.hostedEditor, nullptr);
    auto* embedded = findEmbedded (*main.hostedEditor);
    ASSERT_NE (embedded, nullptr);
    // This is the X window that the embedding component keeps for the hosted editor; its geometry
    // is measured in the editor's window.
    const auto host = (Window) embedded->getHostWindowID();
    // Computes the expected areas for content of 748 x 500 that holds a 320 x 200 editor.
    const auto layout = MainLayout::compute (748, 500, 320, 200, main.lockList.viewport.getScrollBarThickness());

    const auto check = [&] (const char* when)
    {
        const auto bounds = x.boundsIn (host, windowOf (editor));
        EXPECT_EQ (bounds, fixtureEditorPlace) << when;
        EXPECT_TRUE (layout.hostedArea.contains (bounds)) << when;
        EXPECT_FALSE (bounds.intersects (layout.toolbar)) << when;
        EXPECT_LT (bounds.getRight(), layout.columnX) << when;
    };

    check ("after opening");
    saveSnapshot (editor, "editor-with-fixture.png");

    // The host imposes another size: the content keeps scale 1 and the native window its place.
    editor.setSize (1100, 700);
    runMessageLoopFor (100);
    // With a hosted editor the content keeps scale 1, so a native child window is never scaled out
    // of its place.
    EXPECT_TRUE (main.getTransform().isIdentity());
    check ("after a resize");

    // Without a hosted editor the window scales again.
    main.removeHostedEditor();
    main.updateContentSize();
    editor.setSize (1920, 1080);
    // Content 960 wide in a 1920-wide window gives scale 2.
    EXPECT_FLOAT_EQ (main.getTransform().mat00, 2.0f);
}

TEST_F (HostedWindow, WindowWithoutWidthKeepsTheLastScale)
{
    VellmoxProcessor processor;
    VellmoxEditor editor (processor);
    editor.setSize (1920, 1080);
    EXPECT_FLOAT_EQ (editor.mainComponent->getTransform().mat00, 2.0f);
    // A width of 0 gives no new scale, so the last scale of 2 and the content width of 960 remain.
    editor.setSize (0, 1080);
    EXPECT_FLOAT_EQ (editor.mainComponent->getTransform().mat00, 2.0f);
    EXPECT_EQ (editor.mainComponent->getWidth(), 960);

    // A width of 0 and a negative height are both raised to the minimum of 1.
    editor.setContentSize (0, -5, false);
    EXPECT_EQ (editor.contentWidth, 1);
    EXPECT_EQ (editor.contentHeight, 1);
}

// The product module as a host loads it, restored onto a fixture, its view opened twenty times.
TEST_F (HostedWindow, TheModuleEmbedsTheFixtureInsideItsLeftArea)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle (productBundle()), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    VellmoxProcessor source;
    source.hostedDescription = describeFixture ("VxTestEffect");
    source.hasHostedPlugin = true;
    juce::MemoryBlock block;
    // The processor's own state bytes are base64-encoded into the IComponent element of the host
    // wrapper's XML. The rebuilt block is then restored, as when a project is reopened.
    source.getStateInformation (block);
    // The host's own wrapper around the module's state, as a project stores it.
    juce::MemoryBlock wrapped;
    instance->getStateInformation (wrapped);
    auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    component->deleteAllTextElements();
    component->addTextElement (block.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    runMessageLoopFor (300);

    for (int opening = 0; opening < 20; ++opening)
    {
        juce::Component window;
        window.setOpaque (true);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        std::vector<Window> found;
        // Waits up to 5 s until a 320 x 200 window is viewable and the editor has grown to the 748
        // width of the content with a hosted editor.
        runMessageLoopUntil ([&]
        {
            found = x.findBySize (windowOf (window), 320, 200);
            return ! found.empty() && editor->getWidth() == 748;
        }, 5000);

        // Geometry is checked on the first and last of the twenty openings; the openings in
        // between only exercise open and close.
        if (opening == 0 || opening == 19)
        {
            ASSERT_FALSE (found.empty()) << "opening " << opening;
            EXPECT_EQ (editor->getWidth(), 748);
            EXPECT_EQ (editor->getHeight(), 500);

            for (auto w : found)
                EXPECT_EQ (x.boundsIn (w, windowOf (window)), fixtureEditorPlace) << "opening " << opening;

            // The window and the editor are resized together, the way a host does; the fixture
            // window must stay at the same place.
            window.setSize (1000, 700);
            editor->setSize (1000, 700);
            runMessageLoopFor (200);

            for (auto w : x.findBySize (windowOf (window), 320, 200))
                EXPECT_EQ (x.boundsIn (w, windowOf (window)), fixtureEditorPlace) << "resized, opening " << opening;
        }

        // The editor is detached before it is destroyed, so the window never holds a deleted
        // child.
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    instance->releaseResources();
}
} // namespace
