#include "editor/x11/DesktopScreenInput.h"

#include "editor/x11/DesktopX11.h"

#include <X11/keysym.h>

#include <utility>

using namespace juce;

namespace
{
// The desktop as seen through an X11 connection. A raw press of the user's left button is
// counted as it arrives, so a click shorter than one tick still picks.
class DesktopScreenInput : public ScreenInput
{
public:
    explicit DesktopScreenInput (vellmox::DesktopX11& d) : desktop (d)
    {
        listenerId = desktop.addPressListener ([this] (int logicalButton)
        {
            if (logicalButton == 1)
                pressedSinceLastRead = true;
        });
    }

    ~DesktopScreenInput() override { desktop.removePressListener (listenerId); }

    bool isEscapeDown() override { return desktop.isKeyDown (XK_Escape); }

    Pointer readPointer() override
    {
        desktop.drainEvents();
        const auto state = desktop.queryPointer();
        // A press that the server handled before this answer counts now, before a tick could
        // sample what the pressed window drew in response.
        desktop.drainEvents();
        Pointer p;
        p.position = state.position;
        p.leftDown = state.leftButtonDown;
        p.leftPressed = std::exchange (pressedSinceLastRead, false);
        p.onScreen = state.onThisScreen;
        return p;
    }

    bool readPixels (Rectangle<int> area, std::vector<std::uint32_t>& pixels) override { return desktop.readPixels (area, pixels); }

private:
    vellmox::DesktopX11& desktop;
    int listenerId = 0;
    bool pressedSinceLastRead = false;
};
} // namespace

namespace vellmox
{
std::unique_ptr<ScreenInput> createScreenInputFor (DesktopX11& desktop)
{
    return std::make_unique<DesktopScreenInput> (desktop);
}
} // namespace vellmox

std::unique_ptr<ScreenInput> ScreenInput::createForDesktop()
{
    if (auto* desktop = vellmox::DesktopX11::get())
        return vellmox::createScreenInputFor (*desktop);

    return {};
}
