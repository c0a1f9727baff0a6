// Under Wine the framework's windows keep their first frame unless the editor's window service
// repaints them: a window changes colour while the service lives, and keeps its frame again
// once the last service is gone.
#include "editor/platform/EditorWindowing.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/win32/WineHands.h"

#include <gtest/gtest.h>

namespace
{
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;
using vellmox::test::screenPixel;

struct Swatch : public juce::Component
{
    Swatch() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void show (juce::Colour c) { colour = c; repaint(); }

    juce::Colour colour { 0xFF204060 };
};

TEST (WineRepaint, WindowsRepaintWhileAnEditorsServiceLives)
{
    ASSERT_TRUE (GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr);

    Swatch swatch;
    swatch.setBounds (300, 300, 120, 80);
    swatch.addToDesktop (0);
    swatch.setVisible (true);
    const juce::Point<int> centre { 360, 340 };
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screenPixel (centre) == 0xFF204060u; }));

    {
        vellmox::EditorWindowService first, second;
        swatch.show (juce::Colour (0xFF70A030));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return screenPixel (centre) == 0xFF70A030u; }, 2000));

        // Several editors share one service; the first one closing leaves it running.
        {
            vellmox::EditorWindowService third;
        }
        swatch.show (juce::Colour (0xFFA03050));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return screenPixel (centre) == 0xFFA03050u; }, 2000));
    }

    // Without an editor the module repaints nothing of its own accord.
    swatch.show (juce::Colour (0xFF102030));
    runMessageLoopFor (500);
    EXPECT_EQ (screenPixel (centre), 0xFFA03050u);
}
} // namespace
