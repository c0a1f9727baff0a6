// The framework's own X display, from the declarations it offers to its other modules.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "editor/x11/QueuedXEvents.h"

#include "editor/x11/DesktopX11.h"

#include <string>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace vellmox
{
namespace
{
int bytesReadable (int fd)
{
    int bytes = 0;
    return ::ioctl (fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// The address of the server at the other end of a socket; empty when it is none.
std::string peerOf (int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof (address);

    if (::getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || length == 0)
        return {};

    return std::string (reinterpret_cast<const char*> (&address), (size_t) length);
}
} // namespace

QueuedXEvents::QueuedXEvents()
{
    startTimer (intervalMs);
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();
}

void QueuedXEvents::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    const auto displayFd = ConnectionNumber (display);
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = XEventsQueued (display, QueuedAlready);
    }

    // With bytes on the socket the host calls the handler itself.
    if (queued > 0 && bytesReadable (displayFd) == 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (displayFd);

    const auto server = peerOf (displayFd);

    if (server.empty())
        return;

    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fd != displayFd && ! DesktopX11::isOwnDescriptor (fd) && peerOf (fd) == server && bytesReadable (fd) == 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
} // namespace vellmox
