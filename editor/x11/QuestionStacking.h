#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellmox
{
// A window manager stacks the windows it manages (question and warning boxes among them) below
// override-redirect windows such as call-out boxes, so a question opened from a call-out box
// would come up hidden behind it. While the question is on the screen, the opener's window is
// restacked directly below the question's top-level window (its frame, under a window manager),
// again each time the window manager frames or maps it; once no question of the opener is left,
// the opener goes back on top. Nothing happens for a null opener, one that is not on the desktop,
// or without an X display. Message thread only; the question may be deleted at any time.
void keepAboveOpener (juce::Component& question, juce::Component* opener);
} // namespace vellmox
