// The picker's Windows screen input under Wine: known pixels of a window of the test's own read
// through GetPixel and BitBlt with GetDIBits, and whole picks driven by xdotool presses and keys.
#include "editor/prefs/ColourPicker.h"
#include "tests/common/PickerTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/win32/WineHands.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using juce::Point;
using vellmox::test::magnifierFollows;
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;
using vellmox::test::xdotool;

// A plain Windows window whose pixels are known: a gradient, with a black square in its
// bottom-right corner.
class PatternWindow
{
public:
    static constexpr int x = 200, y = 200, size = 40, blackFrom = 30;

    // Packs a cell's colour as opaque 0xFFRRGGBB, with red from the column times 6, green from the
    // row times 6 and blue fixed at 0x40. The largest index, 39, gives 234, so each channel fits
    // in its byte. For example, colourAt (10, 12) is 0xFF3C4840. Cells with both indices at 30 or
    // more, a 10 by 10 corner, are opaque black.
    static std::uint32_t colourAt (int column, int row)
    {
        if (column >= blackFrom && row >= blackFrom)
            return 0xFF000000u;

        return 0xFF000000u | (std::uint32_t) (column * 6) << 16 | (std::uint32_t) (row * 6) << 8 | 0x40u;
    }

    PatternWindow()
    {
        // Each fixture registers the class again. A later RegisterClassW fails and leaves the
        // first registration in use, which has the same procedure.
        WNDCLASSW wc {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW (nullptr);
        wc.lpszClassName = L"VellmoxPickerPattern";
        RegisterClassW (&wc);
        // A frameless popup puts the client area exactly at (x, y), so cell (c, r) is screen pixel
        // (x + c, y + r). Topmost keeps other windows from covering the pattern.
        window = CreateWindowExW (WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"pattern", WS_POPUP | WS_VISIBLE,
                                  x, y, size, size, nullptr, nullptr, wc.hInstance, nullptr);
        // Sends WM_PAINT at once rather than waiting for the queue.
        UpdateWindow (window);
    }

    ~PatternWindow() { DestroyWindow (window); }

    HWND window = nullptr;

private:
    static LRESULT CALLBACK proc (HWND h, UINT message, WPARAM w, LPARAM l)
    {
        if (message != WM_PAINT)
            return DefWindowProcW (h, message, w, l);

        // The top byte of a 32-bit BI_RGB pixel is unused, so the alpha is cleared. 0x00RRGGBB in
        // memory is the DIB's blue-green-red byte order, so colourAt's layout paints as is.
        std::vector<std::uint32_t> pixels ((size_t) (size * size));
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column)
                pixels[(size_t) (row * size + column)] = colourAt (column, row) & 0x00FFFFFFu;

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size;
        // A negative height makes the DIB top-down, so row 0 of the vector is the window's top
        // row.
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        PAINTSTRUCT ps;
        const auto dc = BeginPaint (h, &ps);
        SetDIBitsToDevice (dc, 0, 0, size, size, 0, 0, 0, size, pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint (h, &ps);
        return 0;
    }
};

struct PickOnWine : public ::testing::Test
{
    void SetUp() override
    {
        // The pattern member is built before SetUp runs. This waits until the screen really shows
        // cell (1, 1), so tests never read a window that is still unpainted.
        ASSERT_TRUE (runMessageLoopUntil ([] { return vellmox::test::screenPixel ({ PatternWindow::x + 1, PatternWindow::y + 1 })
                                                      == PatternWindow::colourAt (1, 1); }));
    }

    void TearDown() override
    {
        // Clears anything a failed test left behind: a running pick, and a held Escape key or left
        // button. It then waits up to 1000 ms for the picker to go away.
        cancelScreenColourPick();
        xdotool ("keyup Escape mouseup 1");
        runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000);
    }

    static Point<int> onPattern (int column, int row) { return { PatternWindow::x + column, PatternWindow::y + row }; }

    void start()
    {
        // Every callback value is kept, so a test can check both how many results arrived and what
        // they were.
        startScreenColourPick ([this] (std::uint32_t c) { results.push_back (c); });
        ASSERT_NE (getActiveColourPicker(), nullptr);
    }

    bool hasResult() { return runMessageLoopUntil ([this] { return ! results.empty(); }, 3000); }

    PatternWindow pattern;
    std::vector<std::uint32_t> results;
};

TEST_F (PickOnWine, ScreenInputReadsTheScreensPixels)
{
    auto input = ScreenInput::createForDesktop();
    ASSERT_NE (input, nullptr);

    std::vector<std::uint32_t> pixels;
    // Reads a 15 by 15 block at cells (3..17, 20..34), row-major. This block lies wholly in the
    // gradient, clear of the black corner.
    ASSERT_TRUE (input->readPixels ({ PatternWindow::x + 3, PatternWindow::y + 20, 15, 15 }, pixels));
    ASSERT_EQ (pixels.size(), 225u);
    for (int row = 0; row < 15; ++row)
        for (int column = 0; column < 15; ++column)
            EXPECT_EQ (pixels[(size_t) (row * 15 + column)], PatternWindow::colourAt (3 + column, 20 + row))
                << "cell " << column << ", " << row;

    ASSERT_TRUE (input->readPixels ({ PatternWindow::x + 12, PatternWindow::y + 7, 1, 1 }, pixels));
    EXPECT_EQ (pixels, std::vector<std::uint32_t> { PatternWindow::colourAt (12, 7) });

    // Black is opaque black, never the 0 of a pick without a colour.
    ASSERT_TRUE (input->readPixels ({ PatternWindow::x + 35, PatternWindow::y + 35, 1, 1 }, pixels));
    EXPECT_EQ (pixels, std::vector<std::uint32_t> { 0xFF000000u });

    // Off the screen's top-left corner the cells are black; the rest is the screen.
    ASSERT_TRUE (input->readPixels ({ -7, -7, 15, 15 }, pixels));
    ASSERT_EQ (pixels.size(), 225u);
    EXPECT_EQ (pixels[0], 0xFF000000u);
    EXPECT_EQ (pixels[6 * 15 + 14], 0xFF000000u);
    EXPECT_EQ (pixels[7 * 15 + 7], vellmox::test::screenPixel ({ 0, 0 }));
    EXPECT_EQ (pixels[14 * 15 + 14], vellmox::test::screenPixel ({ 7, 7 }));
}

// The pipette's own press is still held when the pick starts: only the next press picks.
TEST_F (PickOnWine, APressAfterTheReleasePicksTheKnownPixelAndBlackIsOpaque)
{
    const auto first = onPattern (10, 12), black = onPattern (35, 36);
    ASSERT_TRUE (vellmox::test::moveTo (first));
    ASSERT_TRUE (xdotool ("mousedown 1"));
    // Waits until Windows itself reports the button down, so the pick really starts during a held
    // press.
    ASSERT_TRUE (runMessageLoopUntil ([] { return GetAsyncKeyState (VK_LBUTTON) < 0; }));
    start();
    // 200 ms with the button still down must yield nothing: the held press is not a pick.
    runMessageLoopFor (200);
    EXPECT_TRUE (results.empty());
    ASSERT_TRUE (xdotool ("mouseup 1"));
    ASSERT_TRUE (magnifierFollows (first));

    auto* overlay = getActiveColourPicker()->getOverlay();
    EXPECT_EQ (overlay->sampledColour.getARGB(), PatternWindow::colourAt (10, 12));
    // The zoom image is centred on the pointer, 7 pixels to each side. At cell (10, 12), zoom
    // pixel (0, 0) is cell (3, 5) and zoom pixel (14, 14) is cell (17, 19).
    EXPECT_EQ (overlay->zoomImage.getPixelAt (0, 0).getARGB(), PatternWindow::colourAt (3, 5));
    EXPECT_EQ (overlay->zoomImage.getPixelAt (14, 14).getARGB(), PatternWindow::colourAt (17, 19));

    ASSERT_TRUE (vellmox::test::moveTo (black));
    ASSERT_TRUE (magnifierFollows (black));
    ASSERT_TRUE (xdotool ("mousedown 1"));
    // The result arrives on the press, before the button is released.
    ASSERT_TRUE (hasResult());
    ASSERT_TRUE (xdotool ("mouseup 1"));
    EXPECT_EQ (results, std::vector<std::uint32_t> { 0xFF000000u });
    EXPECT_TRUE (runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }));
}

TEST_F (PickOnWine, EscapeCancelsAlsoWhileWaitingForTheRelease)
{
    struct Case { const char* what; bool held; };
    // In the held case the button is down before the pick starts, so Escape arrives while the
    // picker still waits for the release.
    for (const auto& c : { Case { "following the pointer", false }, Case { "waiting for the release", true } })
    {
        SCOPED_TRACE (c.what);
        results.clear();
        ASSERT_TRUE (vellmox::test::moveTo (onPattern (5, 5)));
        if (c.held)
            ASSERT_TRUE (xdotool ("mousedown 1"));

        start();
        if (! c.held)
            ASSERT_TRUE (magnifierFollows (onPattern (5, 5)));

        ASSERT_TRUE (xdotool ("keydown Escape"));
        ASSERT_TRUE (hasResult());
        ASSERT_TRUE (xdotool ("keyup Escape mouseup 1"));
        // A cancel reports 0, the value with no colour.
        EXPECT_EQ (results, std::vector<std::uint32_t> { 0u });
        ASSERT_TRUE (runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }));
    }
}

// The magnifier keeps 18 pixels from the pointer, on the far side where the work area ends.
TEST_F (PickOnWine, MagnifierStaysInsideTheWorkArea)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    start();
    struct Case { const char* what; Point<int> pointer, offset; };
    // Offsets are from the pointer to the overlay's top-left corner. An offset of -159 or -192
    // puts the overlay on the far side of the pointer, which with the 18-pixel gap means the
    // overlay is 141 wide and 174 high.
    const Case cases[] = {
        { "open space",         area.getCentre(),                                        { 18, 18 } },
        { "right edge",         { area.getRight() - 20, area.getY() + 100 },             { -159, 18 } },
        { "bottom edge",        { area.getX() + 100, area.getBottom() - 20 },            { 18, -192 } },
        { "bottom-right",       { area.getRight() - 1, area.getBottom() - 1 },           { -159, -192 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (vellmox::test::moveTo (c.pointer));
        const auto expected = c.pointer + c.offset;
        // The overlay moves after the pointer does, so this polls instead of checking once.
        EXPECT_TRUE (runMessageLoopUntil ([&]
        {
            auto* overlay = getActiveColourPicker()->getOverlay();
            return overlay != nullptr && overlay->getScreenPosition() == expected;
        })) << "at " << getActiveColourPicker()->getOverlay()->getScreenPosition().toString();
    }
    // Moving the pointer alone never picks.
    EXPECT_TRUE (results.empty());
}
} // namespace
