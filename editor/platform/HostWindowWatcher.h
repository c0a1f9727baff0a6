#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vellmox
{
// Watches the native windows around a component's window: the host's window that an editor is
// attached into, and every window between. A host may hide its plug-in window (Ardour on X11
// unmaps it and keeps the view) without the framework hearing of it; onHidden is called from
// the event loop each time the component's window stops being viewable because of that.
// Message thread only.
class HostWindowWatcher : private juce::ComponentMovementWatcher
{
public:
    HostWindowWatcher (juce::Component& component, std::function<void()> onHidden);
    ~HostWindowWatcher() override;

    // Whether the component's window is hidden now by a window around it, or gone (asks the
    // window system); false without a window or a display.
    bool isHidden();

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void watchCurrentWindow();
    void stopWatchingWindow();
    void ancestryChanged();

    juce::Component& component;
    std::function<void()> onHidden;
    int watchId = 0;
    bool wasHidden = false;

    JUCE_DECLARE_NON_COPYABLE (HostWindowWatcher)
};
} // namespace vellmox
