#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellmox
{
// Keeps a question or warning box opened from one of the plug-in's windows (a call-out box among
// them) above that opener while the question is on the screen. Where the window system would
// stack the question below its opener (an X11 window manager stacks the windows it manages below
// override-redirect ones such as call-out boxes), the opener is restacked below the question
// until no question of the opener is left. Nothing happens for a null opener or one that is not
// on the desktop. Message thread only; the question may be deleted at any time.
void keepAboveOpener (juce::Component& question, juce::Component* opener);
} // namespace vellmox
