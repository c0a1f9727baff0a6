#include "editor/prefs/ColourPicker.h"

#include <windows.h>

using namespace juce;

namespace
{
// The desktop through the Windows screen and the global key and button state, polled on each
// tick. Positions are the screen's pixels (GetCursorPos).
class DesktopScreenInput : public ScreenInput
{
public:
    bool isEscapeDown() override { return GetAsyncKeyState (VK_ESCAPE) < 0; }

    Pointer readPointer() override
    {
        Pointer p;
        POINT point {};
        p.onScreen = GetCursorPos (&point) != 0;
        p.position = { (int) point.x, (int) point.y };
        // GetAsyncKeyState reads the physical buttons: the user's left is the right one when
        // the buttons are swapped.
        const auto userLeft = GetSystemMetrics (SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
        p.leftDown = (GetAsyncKeyState (userLeft) & 0x8000) != 0;
        return p;
    }

    bool readPixels (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels) override
    {
        if (area.isEmpty())
            return false;

        if (area.getWidth() == 1 && area.getHeight() == 1)
        {
            const auto screen = GetDC (nullptr);
            const auto value = GetPixel (screen, area.getX(), area.getY());
            ReleaseDC (nullptr, screen);
            // CLR_INVALID: the point lies off the screen, black as in a capture there.
            pixels.assign (1, value == CLR_INVALID ? 0xFF000000u : fromColorRef (value));
            return true;
        }

        return capture (area, pixels);
    }

private:
    static std::uint32_t fromColorRef (COLORREF c)
    {
        return 0xFF000000u | ((std::uint32_t) GetRValue (c) << 16) | ((std::uint32_t) GetGValue (c) << 8)
             | (std::uint32_t) GetBValue (c);
    }

    static bool capture (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels)
    {
        const auto w = area.getWidth(), h = area.getHeight();
        const auto screen = GetDC (nullptr);
        const auto memory = CreateCompatibleDC (screen);
        const auto bitmap = CreateCompatibleBitmap (screen, w, h);
        const auto previous = SelectObject (memory, bitmap);
        // What lies off the screen stays black.
        PatBlt (memory, 0, 0, w, h, BLACKNESS);
        BitBlt (memory, 0, 0, w, h, screen, area.getX(), area.getY(), SRCCOPY);
        SelectObject (memory, previous);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        std::vector<std::uint32_t> raw ((size_t) (w * h));
        const auto lines = GetDIBits (memory, bitmap, 0, (UINT) h, raw.data(), &info, DIB_RGB_COLORS);

        DeleteObject (bitmap);
        DeleteDC (memory);
        ReleaseDC (nullptr, screen);

        if (lines != h)
            return false;

        pixels.resize (raw.size());

        for (size_t i = 0; i < raw.size(); ++i)
            pixels[i] = 0xFF000000u | (raw[i] & 0x00FFFFFFu);

        return true;
    }
};
} // namespace

std::unique_ptr<ScreenInput> ScreenInput::createForDesktop()
{
    return std::make_unique<DesktopScreenInput>();
}
