// The framework's own X display, from the declarations it offers to its other modules.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/x11/FrameworkDisplay.h"

#include <X11/Xlibint.h>

#include <atomic>

namespace vellmox
{
namespace
{
using WireToError = Bool (*) (Display*, XErrorEvent*, xError*);

Display* protectedDisplay = nullptr;
WireToError previousBadWindow = nullptr;
WireToError previousBadDrawable = nullptr;
WireToError previousBadMatch = nullptr;
WireToError previousBadGC = nullptr;
WireToError previousBadPixmap = nullptr;
WireToError previousBadAtom = nullptr;
std::atomic<int> dropped { 0 };

// False drops the error: it reaches neither the connection's error queue nor any handler.
Bool convertError (Display* display, XErrorEvent* event, xError* wire)
{
    const auto code = wire->errorCode, request = wire->majorCode;
    const auto vanishedWindow = code == BadWindow || code == BadDrawable;
    const auto focusOnUnviewableWindow = code == BadMatch && request == X_SetInputFocus;
    // A graphics context or pixmap made for a window that had vanished was never made: its
    // release fails in turn.
    const auto neverMadeForAVanishedWindow = (code == BadGC && request == X_FreeGC)
                                          || (code == BadPixmap && request == X_FreePixmap);
    // On a server where no client has made them yet, the framework's atoms are None (it looks
    // them up only if they exist) and it uses them as they are.
    const auto noneAtom = code == BadAtom && wire->resourceID == None;

    if (display == protectedDisplay && (vanishedWindow || focusOnUnviewableWindow || neverMadeForAVanishedWindow || noneAtom))
    {
        ++dropped;
        return False;
    }

    const auto previous = code == BadWindow   ? previousBadWindow
                        : code == BadDrawable ? previousBadDrawable
                        : code == BadMatch    ? previousBadMatch
                        : code == BadGC       ? previousBadGC
                        : code == BadAtom     ? previousBadAtom
                                              : previousBadPixmap;
    return previous != nullptr ? previous (display, event, wire) : True;
}
} // namespace

void protectFrameworkDisplay()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || display == protectedDisplay)
        return;

    protectedDisplay = display;
    previousBadWindow = XESetWireToError (display, BadWindow, convertError);
    previousBadDrawable = XESetWireToError (display, BadDrawable, convertError);
    previousBadMatch = XESetWireToError (display, BadMatch, convertError);
    previousBadGC = XESetWireToError (display, BadGC, convertError);
    previousBadPixmap = XESetWireToError (display, BadPixmap, convertError);
    previousBadAtom = XESetWireToError (display, BadAtom, convertError);
}

int frameworkDisplayErrorsDropped() noexcept
{
    return dropped.load();
}
} // namespace vellmox
