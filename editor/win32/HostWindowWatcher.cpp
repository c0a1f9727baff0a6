#include "editor/platform/HostWindowWatcher.h"

namespace vellmox
{
// Watches nothing on Windows: a host there closes the plug-in's window by detaching the view
// (IPlugView::removed), which deletes the editor and the windows it opened.
HostWindowWatcher::HostWindowWatcher (juce::Component& c, std::function<void()> callback)
    : juce::ComponentMovementWatcher (&c), component (c), onHidden (std::move (callback))
{
}

HostWindowWatcher::~HostWindowWatcher() = default;

bool HostWindowWatcher::isHidden()
{
    return false;
}

void HostWindowWatcher::componentPeerChanged() {}
} // namespace vellmox
