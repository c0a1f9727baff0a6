// The editor window's two size modes: fixed at the content size while the hosted editor is a
// native window, scaled and fitted to the display otherwise. Each is applied whenever the hosted
// editor comes or goes, also when the content size stays the same.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

namespace
{
using namespace vellmox::test;

bool holdsXEmbed (juce::Component& c)
{
    if (dynamic_cast<juce::XEmbedComponent*> (&c) != nullptr)
        return true;

    for (auto* child : c.getChildren())
        if (holdsXEmbed (*child))
            return true;

    return false;
}

class SizeMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        openEditor();
    }

    // A new editor window on a processor that hosts nothing.
    void openEditor()
    {
        editor.reset();
        processor.pluginSlot.unload();
        editor = std::make_unique<VellmoxEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        editor.reset();
    }

    MainComponent& main() { return *editor->mainComponent; }
    juce::Point<int> windowSize() const { return { editor->getWidth(), editor->getHeight() }; }
    float scale() { return main().getTransform().mat00; }

    // Fixed: the limits and the window are the content size, scale 1, not resizable by the host.
    void expectFixed (juce::Point<int> content, const char* when)
    {
        auto* c = editor->getConstrainer();
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (juce::Rectangle<int> (c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight()),
                   juce::Rectangle<int> (content.x, content.y, content.x, content.y)) << when;
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), (double) content.x / (double) content.y) << when;
        EXPECT_EQ (windowSize(), content) << when;
        EXPECT_TRUE (main().getTransform().isIdentity()) << when;
        EXPECT_FALSE (editor->isResizable()) << when;
    }

    // Free: half the content at least, twice the content fitted to the display at most, the
    // content's aspect, the window fitted to the display, and the content scaled to the window.
    void expectFree (juce::Point<int> content, const char* when)
    {
        auto* c = editor->getConstrainer();
        ASSERT_NE (c, nullptr);
        const auto minW = juce::roundToInt ((float) content.x * 0.5f), minH = juce::roundToInt ((float) content.y * 0.5f);
        const auto largest = VellmoxEditor::fitToDisplay (2 * content.x, 2 * content.y);
        EXPECT_EQ (juce::Rectangle<int> (c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight()),
                   juce::Rectangle<int> (minW, minH, juce::jmax (minW, largest.x), juce::jmax (minH, largest.y))) << when;
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), (double) content.x / (double) content.y) << when;
        EXPECT_EQ (windowSize(), VellmoxEditor::fitToDisplay (content.x, content.y)) << when;
        EXPECT_TRUE (editor->isResizable()) << when;

        // The host gives the window one and a half times the content: the content follows.
        editor->setSize (content.x * 3 / 2, content.y * 3 / 2);
        EXPECT_FLOAT_EQ (scale(), 1.5f) << when;
        EXPECT_EQ (main().getBounds(), juce::Rectangle<int> (0, 0, content.x, content.y)) << when;
    }

    VellmoxProcessor processor;
    std::unique_ptr<VellmoxEditor> editor;
};

// Loaded while the empty editor is scaled to 1.5 by the host. The 532 x 452 editor gives the
// empty content size; the plug-in without an editor of its own gets the framework's generic
// editor, an ordinary component.
TEST_F (SizeMode, TheHostedEditorThatComesSetsItsMode)
{
    const struct
    {
        const char* fixture;
        bool native;
    } cases[] = {
        { "VxEditor532", true },
        { "VxTestEffect", true },
        { "VxNoEditor", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        openEditor();
        expectFree ({ 960, 540 }, "empty");
        ASSERT_FLOAT_EQ (scale(), 1.5f);

        main().loadPlugin (describeFixture (c.fixture));
        ASSERT_NE (main().hostedEditor, nullptr);
        EXPECT_EQ (holdsXEmbed (*main().hostedEditor), c.native);
        const auto content = MainComponent::contentSizeFor (main().hostedEditor->getWidth(), main().hostedEditor->getHeight());
        EXPECT_EQ (juce::Point<int> (editor->contentWidth, editor->contentHeight), content);

        if (c.native)
            expectFixed (content, "hosted");
        else
            expectFree (content, "hosted");
    }
}

TEST_F (SizeMode, TheNativeEditorThatGoesLeavesTheFreeModeAtTheSameSize)
{
    main().loadPlugin (describeFixture ("VxEditor532"));
    ASSERT_TRUE (holdsXEmbed (*main().hostedEditor));
    expectFixed ({ 960, 540 }, "hosted");

    main().removeHostedEditor();
    main().updateContentSize();
    expectFree ({ 960, 540 }, "removed");
}
} // namespace
