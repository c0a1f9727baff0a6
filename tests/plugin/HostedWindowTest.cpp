// The hosted plug-in's editor is a native X11 window: these tests read its real geometry from
// the X server, in this process and with the product module hosted the way a host hosts it.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/common/XcbConnection.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

namespace
{
using namespace vellmox::test;
using juce::Rectangle;

// Every viewable window below a window with exactly this size. The tree changes while it is
// walked (the hosted module's windows come and go): a window that is gone has no children.
std::vector<xcb_window_t> findBySize (XcbConnection& x, xcb_window_t parent, int w, int h)
{
    std::vector<xcb_window_t> found;

    for (auto child : x.children (parent))
    {
        const auto bounds = x.boundsIn (child, parent);

        if (bounds.has_value() && bounds->getWidth() == w && bounds->getHeight() == h && x.isViewable (child))
            found.push_back (child);

        const auto below = findBySize (x, child, w, h);
        found.insert (found.end(), below.begin(), below.end());
    }

    return found;
}

// A host's window: opaque, so it paints all of itself.
struct HostWindow : juce::Component
{
    HostWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

juce::XEmbedComponent* findEmbedded (juce::Component& c)
{
    if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (&c))
        return embedded;

    for (auto* child : c.getChildren())
        if (auto* found = findEmbedded (*child))
            return found;

    return nullptr;
}

xcb_window_t windowOf (juce::Component& c) { return (xcb_window_t) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle(); }

void saveSnapshot (juce::Component& c, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {});

    if (folder.isEmpty())
        return;

    juce::File file (juce::File (folder).getChildFile (name));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

class HostedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() || x.get() == nullptr)
            GTEST_SKIP() << "needs an X display";
    }

    XcbConnection x;
};

// Where the fixture's 320 x 200 editor belongs at the content size 748 x 500.
const Rectangle<int> fixtureEditorPlace (14, 62, 320, 200);

TEST_F (HostedWindow, TheNativeEditorSitsInTheLeftAreaBeforeAndAfterAResize)
{
    VellmoxProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;

    VellmoxEditor editor (processor);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    runMessageLoopFor (200);

    auto& main = *editor.mainComponent;
    ASSERT_NE (main.hostedEditor, nullptr);
    auto* embedded = findEmbedded (*main.hostedEditor);
    ASSERT_NE (embedded, nullptr);
    const auto host = (xcb_window_t) embedded->getHostWindowID();
    const auto layout = MainLayout::compute (748, 500, 320, 200, main.lockList.viewport.getScrollBarThickness());

    const auto check = [&] (const char* when)
    {
        const auto found = x.boundsIn (host, windowOf (editor));
        ASSERT_TRUE (found.has_value()) << when;
        const auto bounds = *found;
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
    EXPECT_TRUE (main.getTransform().isIdentity());
    check ("after a resize");

    // Without a hosted editor the window scales again.
    main.removeHostedEditor();
    main.updateContentSize();
    editor.setSize (1920, 1080);
    EXPECT_FLOAT_EQ (main.getTransform().mat00, 2.0f);
}

TEST_F (HostedWindow, WindowWithoutWidthKeepsTheLastScale)
{
    VellmoxProcessor processor;
    VellmoxEditor editor (processor);
    editor.setSize (1920, 1080);
    EXPECT_FLOAT_EQ (editor.mainComponent->getTransform().mat00, 2.0f);
    editor.setSize (0, 1080);
    EXPECT_FLOAT_EQ (editor.mainComponent->getTransform().mat00, 2.0f);
    EXPECT_EQ (editor.mainComponent->getWidth(), 960);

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
    source.hostedDescription = describeUserFixture ("VxTestEffect");
    source.hasHostedPlugin = true;
    juce::MemoryBlock block;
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
        HostWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        std::vector<xcb_window_t> found;
        runMessageLoopUntil ([&]
        {
            found = findBySize (x, windowOf (window), 320, 200);
            return ! found.empty() && editor->getWidth() == 748;
        }, 5000);

        if (opening == 0 || opening == 19)
        {
            ASSERT_FALSE (found.empty()) << "opening " << opening;
            EXPECT_EQ (editor->getWidth(), 748);
            EXPECT_EQ (editor->getHeight(), 500);

            for (auto w : found)
                EXPECT_EQ (x.boundsIn (w, windowOf (window)), fixtureEditorPlace) << "opening " << opening;

            window.setSize (1000, 700);
            editor->setSize (1000, 700);
            runMessageLoopFor (200);

            for (auto w : findBySize (x, windowOf (window), 320, 200))
                EXPECT_EQ (x.boundsIn (w, windowOf (window)), fixtureEditorPlace) << "resized, opening " << opening;
        }

        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    instance->releaseResources();
}
} // namespace
