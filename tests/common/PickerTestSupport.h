#pragma once

// For tests that press real buttons during a screen colour pick.
#include "editor/prefs/ColourPicker.h"
#include "tests/common/TestSupport.h"

namespace vellmox::test
{
// Waits until the running pick has left its wait for the release, its magnifier follows the
// pointer at the given place and shows the colour on the screen there (a press before that is,
// rightly, not a pick; and a press picks what the magnifier shows, which for one tick after a
// jump onto the magnifier's last place is the magnifier itself).
inline bool magnifierFollows (juce::Point<int> pointer, int timeoutMs = 3000)
{
    return runMessageLoopUntil ([pointer]
    {
        auto* pick = getActiveColourPicker();
        auto* overlay = pick != nullptr ? pick->getOverlay() : nullptr;

        if (overlay == nullptr || overlay->getScreenPosition() != pointer + juce::Point<int> (18, 18))
            return false;

        const auto screen = ScreenInput::createForDesktop();
        std::vector<std::uint32_t> pixel;
        return screen != nullptr && screen->readPixels ({ pointer.x, pointer.y, 1, 1 }, pixel)
            && pixel.size() == 1
            && (overlay->sampledColour.getARGB() & 0x00FFFFFFu) == (pixel.front() & 0x00FFFFFFu);
    }, timeoutMs);
}
} // namespace vellmox::test
