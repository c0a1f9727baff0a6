#include "editor/platform/EditorWindowing.h"

#include "editor/x11/FrameworkDisplay.h"
#include "editor/x11/QueuedXEvents.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

namespace vellmox
{
// The framework's X connection reports errors about windows other clients destroy to the host's
// error handler (FrameworkDisplay.h).
void prepareEditorWindowing()
{
    protectFrameworkDisplay();
}

// X events left in a queue are handed to their handlers (QueuedXEvents.h).
struct EditorWindowService::Impl
{
    QueuedXEvents queuedXEvents;
};

EditorWindowService::EditorWindowService() : impl (std::make_unique<Impl>()) {}

EditorWindowService::~EditorWindowService() = default;
// An XEmbed window follows neither a component's transform nor its parents' moves.
void placeEmbeddedWindows (juce::Component& hostedEditor)
{
    if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (&hostedEditor))
        embedded->updateEmbeddedBounds();

    for (auto* child : hostedEditor.getChildren())
        placeEmbeddedWindows (*child);
}
} // namespace vellmox
