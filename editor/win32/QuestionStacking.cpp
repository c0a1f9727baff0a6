#include "editor/platform/QuestionStacking.h"

namespace vellmox
{
// Windows stacks a question box the framework shows after its opener above that opener: a
// call-out box is an ordinary top-level window there, and a question opened while an
// always-on-top window exists is made always on top itself. Nothing to do.
void keepAboveOpener (juce::Component&, juce::Component*) {}
} // namespace vellmox
