#pragma once

#include <juce_events/juce_events.h>

namespace vellmox
{
// Inside a host, the framework reads its X connection only when the host finds that connection's
// socket readable. A request that waits for its reply (a timer asking where the pointer is, the
// destruction of a window, a paint through shared memory) reads every event that arrived before
// the reply into Xlib's queue, off the socket: an Expose so read waits there until more bytes
// arrive, and the window stays unpainted. The hosted plug-in's own X connection, served through
// the descriptors it registered with the framework's run loop, can hold events the same way.
//
// While it exists, a 20 ms timer hands such events to the framework's own handler of the
// descriptor: on the framework's display when its queue holds events and its socket nothing; on
// each other descriptor registered with the framework's run loop (the hosted plug-in's; the
// product's own connections keep their queues themselves) that is a connection to the same X
// server, when its socket holds nothing, since that library's queue cannot be seen from here and
// an X connection's handler reads without waiting. Each tick looks the display and the
// descriptors up again, so a display that the framework closed and opened again is followed.
// Message thread; nothing without an X display.
class QueuedXEvents final : private juce::Timer
{
public:
    QueuedXEvents();
    ~QueuedXEvents() override;

    static constexpr int intervalMs = 20;

private:
    void timerCallback() override;
};
} // namespace vellmox
