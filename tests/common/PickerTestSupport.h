#pragma once

// For tests that press real buttons during a screen colour pick.
#include "editor/prefs/ColourPicker.h"
#include "tests/common/TestSupport.h"

namespace vellmox::test
{
// Waits until the running pick has left its wait for the release and its magnifier follows the
// pointer at the given place (a press before that is, rightly, not a pick).
inline bool magnifierFollows (juce::Point<int> pointer, int timeoutMs = 3000)
{
    return runMessageLoopUntil ([pointer]
    {
        auto* pick = getActiveColourPicker();
        auto* overlay = pick != nullptr ? pick->getOverlay() : nullptr;
        return overlay != nullptr && overlay->getScreenPosition() == pointer + juce::Point<int> (18, 18);
    }, timeoutMs);
}
} // namespace vellmox::test
