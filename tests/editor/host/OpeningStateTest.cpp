// What an editor takes from its processor when it opens: the intensity (the dragger's initial
// 3 % on an instance whose intensity was neither restored nor chosen, the engine's otherwise)
// and the background colour, always opaque.
#include "tests/editor/host/EditorInHost.h"

namespace vellmox::test
{
namespace
{
// Serialises the processor as a host save would and reads the MUTATION element's intensity as a
// fraction (0.05 for 5 %); -1 when the state holds no XML, no MUTATION element or no intensity
// attribute.
double savedIntensity (VellmoxProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* mutation = xml != nullptr ? xml->getChildByName ("MUTATION") : nullptr;
    return mutation != nullptr ? mutation->getDoubleAttribute ("intensity", -1.0) : -1.0;
}

// Feeds XML text through the binary form a host stores, so setStateInformation sees the same bytes
// as a real session restore.
void restore (VellmoxProcessor& p, const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Each test gets its own host window; SetUp stops the test with the X error text when the window
// could not be made.
class OpeningState : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isValid()) << host.error(); }

    HostWindow host { 10, 10, 1200, 800 };
};

// What the dragger shows is what the engine has and what a save writes.
TEST_F (OpeningState, IntensityOfTheFirstAndLaterEditors)
{
    {
        VellmoxProcessor fresh;
        EXPECT_NEAR (savedIntensity (fresh), 0.05, 1.0e-7); // the engine's own default, without an editor
    }

    // before prepares the processor ahead of the editor under test; shown is the dragger's value
    // in percent, and the engine and a save must hold shown / 100.
    struct Case
    {
        const char* instance;
        std::function<void (VellmoxProcessor&, HostWindow&)> before;
        double shown;
    };

    // For example, "restored at 20 %" restores 0.2, so the dragger shows 20.0 and the engine and a
    // save both hold 0.2.
    const Case cases[] {
        { "fresh", [] (VellmoxProcessor&, HostWindow&) {}, 3.0 },
        { "restored without a MUTATION element", [] (VellmoxProcessor& p, HostWindow&)
          { restore (p, "<VELLMOX><UI colour=\"0\" w=\"0\" h=\"0\"/></VELLMOX>"); }, 3.0 },
        { "restored at 20 %", [] (VellmoxProcessor& p, HostWindow&)
          { restore (p, "<VELLMOX><MUTATION intensity=\"0.2\"/></VELLMOX>"); }, 20.0 },
        { "restored at the engine's default 5 %", [] (VellmoxProcessor& p, HostWindow&)
          { restore (p, "<VELLMOX><MUTATION intensity=\"0.05\"/></VELLMOX>"); }, 5.0 },
        { "after an earlier editor", [] (VellmoxProcessor& p, HostWindow& h)
          { EditorInHost earlier (p, h); }, 3.0 },
        { "after the dragger was dragged up by 20 pixels", [] (VellmoxProcessor& p, HostWindow& h)
          {
              // The earlier editor lives only inside this lambda, so it has closed before the
              // editor under test opens.
              EditorInHost earlier (p, h);
              auto& dragger = earlier.main().intensityDragger;
              const auto at = earlier.rootPositionOf (dragger);
              ASSERT_TRUE (at.has_value());
              // Pressed on the dragger and moved up in two steps of 10 pixels; the wait expects 3
              // % to become 13 %, ten steps for twenty pixels.
              earlier.hands.moveTo (at->x, at->y);
              earlier.hands.button (true);
              earlier.hands.moveTo (at->x, at->y - 10);
              earlier.hands.moveTo (at->x, at->y - 20);
              earlier.hands.button (false);
              ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs (dragger.value - 13.0) < 1.0e-4; })) << dragger.value;
          }, 13.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instance);
        VellmoxProcessor processor;
        c.before (processor, host);
        EditorInHost open (processor, host);
        ASSERT_TRUE (open.opened);
        EXPECT_NEAR (open.main().intensityDragger.value, c.shown, 1.0e-4);
        EXPECT_NEAR (processor.mutationEngine.intensity, c.shown / 100.0, 1.0e-6);
        EXPECT_NEAR (savedIntensity (processor), c.shown / 100.0, 1.0e-6);
    }
}

TEST_F (OpeningState, ARestoredColourFillsTheWindowOpaque)
{
    struct Case { juce::uint32 restored, shown; };
    // Whatever alpha was restored, the result is FF: 0x802A6040 becomes 0xFF2A6040, and even the
    // fully transparent 0x00123456 becomes 0xFF123456.
    const Case cases[] { { 0x802A6040, 0xFF2A6040 }, { 0x00123456, 0xFF123456 }, { 0xFF103060, 0xFF103060 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.restored).toStdString());
        VellmoxProcessor processor;
        // The colour goes in as a signed decimal, so 0xFF103060 is written as a negative number.
        restore (processor, "<VELLMOX><UI colour=\"" + juce::String ((int) c.restored) + "\" w=\"0\" h=\"0\"/></VELLMOX>");
        {
            EditorInHost open (processor, host);
            ASSERT_TRUE (open.opened);
            auto& main = open.main();
            EXPECT_EQ (main.customColour.getARGB(), c.shown);
            // The snapshot's corner pixel checks what is actually painted, not only the stored
            // colour.
            const auto image = main.createComponentSnapshot (main.getLocalBounds());
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), c.shown);
        }

        // After the editor has closed, the processor keeps the opaque colour, not the restored
        // one.
        EXPECT_EQ ((juce::uint32) processor.backgroundColour, c.shown);
    }
}
} // namespace
} // namespace vellmox::test
