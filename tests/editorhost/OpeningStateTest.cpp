// What an editor takes from its processor when it opens: the background colour, always opaque.
#include "tests/editorhost/EditorInHost.h"

namespace vellmox::test
{
namespace
{
// Serializes the XML with copyXmlToBinary and passes the block to setStateInformation, which is
// the same route a host takes when it restores a project. The text must be well-formed XML,
// because the parse result is dereferenced without a check.
void restore (VellmoxProcessor& p, const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

class OpeningState : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isValid()) << host.error(); }

    HostWindow host { 10, 10, 1200, 800 };
};

TEST_F (OpeningState, ARestoredColourFillsTheWindowOpaque)
{
    struct Case { juce::uint32 restored, shown; };
    // Only the alpha byte changes. For example, 0x802A6040 is half transparent and is shown as
    // 0xFF2A6040, 0x00 alpha becomes 0xFF, and an already opaque colour passes through unchanged.
    const Case cases[] { { 0x802A6040, 0xFF2A6040 }, { 0x00123456, 0xFF123456 }, { 0xFF103060, 0xFF103060 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.restored).toStdString());
        VellmoxProcessor processor;
        // The colour is written as the signed decimal of its ARGB value, so 0x802A6040 is stored
        // as a negative number.
        restore (processor, "<VELLMOX><UI colour=\"" + juce::String ((int) c.restored) + "\" w=\"0\" h=\"0\"/></VELLMOX>");
        {
            EditorInHost open (processor, host);
            ASSERT_TRUE (open.opened);
            auto& main = open.main();
            EXPECT_EQ (main.customColour.getARGB(), c.shown);
            const auto image = main.createComponentSnapshot (main.getLocalBounds());
            // The corner pixel of a snapshot shows that the window is filled with the opaque
            // colour.
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), c.shown);
        }

        // After the editor has closed, the processor's stored colour is the opaque one as well.
        EXPECT_EQ ((juce::uint32) processor.backgroundColour, c.shown);
    }
}
} // namespace
} // namespace vellmox::test
