// The screen colour picker: its ticks over a scripted screen (pointer, button, Escape, pixels),
// the magnifier's placement and patch, and real picks through XTest on this program's own Xvfb
// (also with a left-handed button mapping) and on a second X server of two screens, one of them
// without colour masks.
#include "editor/prefs/ColourPicker.h"
#include "editor/x11/DesktopScreenInput.h"
#include "editor/x11/DesktopX11.h"
#include "tests/common/PickerTestSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using juce::Point;
using juce::Rectangle;
using Hands = vellmox::test::XTestHands;

// A screen whose state the test sets between ticks.
struct ScriptedScreen
{
    Point<int> position { 400, 300 };
    bool leftDown = false;
    bool leftPressed = false; // consumed by the next pointer read
    bool escape = false;
    bool onScreen = true;
    bool readable = true; // the screen answers reads
    Rectangle<int> bounds { 0, 0, 1280, 1024 };
    std::function<std::uint32_t (int, int)> pixelAt = [] (int x, int y) { return 0xFF000000u | (std::uint32_t) ((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A); };

    class Input : public ScreenInput
    {
    public:
        explicit Input (ScriptedScreen& s) : screen (s) {}
        bool isEscapeDown() override { return screen.escape; }
        Pointer readPointer() override
        {
            return { screen.position, screen.leftDown, std::exchange (screen.leftPressed, false), screen.onScreen };
        }
        bool readPixels (Rectangle<int> area, std::vector<std::uint32_t>& pixels) override
        {
            pixels.clear();
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    pixels.push_back (screen.bounds.contains (x, y) ? screen.pixelAt (x, y) : 0xFF000000u);
            return screen.readable;
        }

    private:
        ScriptedScreen& screen;
    };

    std::unique_ptr<ScreenInput> makeInput() { return std::make_unique<Input> (*this); }
};

// Ends a pick that a failed check left running, so it cannot outlive the test's screen.
struct PickGuard
{
    ~PickGuard()
    {
        cancelScreenColourPick();
        vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000);
    }
};

struct Results
{
    std::vector<std::uint32_t> values;
    ColourPickTimer::ResultCallback callback() { return [this] (std::uint32_t v) { values.push_back (v); }; }
};

TEST (ColourPickTicks, ScriptedSequences)
{
    // Each step sets the screen, then runs one tick; `expect` is the result list after it.
    struct Step
    {
        Point<int> position;
        bool down, pressed, escape;
        std::vector<std::uint32_t> expect;
        bool readable = true, onScreen = true;
    };
    struct Case { const char* name; std::vector<Step> steps; };

    const auto colourAt = [] (int x, int y) { return 0xFF000000u | (std::uint32_t) ((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A); };
    const Point<int> a { 400, 300 }, b { 410, 320 };

    const std::vector<Case> cases {
        { "start with the button held: no pick until released and pressed again",
          { { a, true, true, false, {} }, { a, true, false, false, {} }, { a, false, false, false, {} },
            { b, false, false, false, {} }, { b, true, true, false, { colourAt (410, 320) } } } },
        // The pick is the magnifier's last sample, even where the pointer moved on before the press.
        { "a short click between two ticks picks what the magnifier showed",
          { { a, false, false, false, {} }, { b, false, true, false, { colourAt (400, 300) } } } },
        { "Escape held two ticks gives 0 once",
          { { a, false, false, false, {} }, { a, false, false, true, { 0u } }, { a, false, false, true, { 0u } } } },
        { "Escape while still waiting for the release gives 0",
          { { a, true, false, true, { 0u } } } },
        { "no pick and no result while the pointer only moves",
          { { a, false, false, false, {} }, { b, false, false, false, {} }, { a, false, false, false, {} } } },
        { "a press after the result changes nothing",
          { { a, false, false, false, {} }, { a, false, true, false, { colourAt (400, 300) } },
            { b, true, true, false, { colourAt (400, 300) } } } },
        // A screen that cannot be read ends the pick without a colour, never with black.
        { "the magnifier's first capture fails",
          { { a, false, false, false, { 0u }, false } } },
        { "a capture fails while following",
          { { a, false, false, false, {} }, { b, false, false, false, { 0u }, false }, { a, false, true, false, { 0u } } } },
        { "the press reads no pixel: a screen unreadable by then still gives the shown colour",
          { { a, false, false, false, {} }, { b, false, true, false, { colourAt (400, 300) }, false } } },
        { "the pointer moves to another screen",
          { { a, false, false, false, {} }, { b, false, false, false, { 0u }, true, false } } },
        { "the pointer on another screen while waiting for the release",
          { { a, true, false, false, { 0u }, true, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedScreen screen;
        Results results;
        ColourPickTimer pick (results.callback(), screen.makeInput(), nullptr);

        for (const auto& s : c.steps)
        {
            screen.position = s.position;
            screen.leftDown = s.down;
            screen.leftPressed = s.pressed;
            screen.escape = s.escape;
            screen.readable = s.readable;
            screen.onScreen = s.onScreen;
            pick.tick();
            EXPECT_EQ (results.values, s.expect);
        }
    }
}

TEST (ColourPickTicks, PressOnTheMagnifierPicksNothingAndBlackIsNotCancel)
{
    ScriptedScreen screen;
    screen.pixelAt = [] (int, int) { return 0xFF000000u; };
    Results results;
    ColourPickTimer pick (results.callback(), screen.makeInput(), nullptr);

    screen.position = { 400, 300 };
    pick.tick(); // released: the magnifier moves beside the pointer
    ASSERT_NE (pick.getOverlay(), nullptr);
    const auto overlayBounds = pick.getOverlay()->getScreenBounds();
    EXPECT_EQ (overlayBounds, Rectangle<int> (418, 318, 141, 174));

    // The pointer jumps onto the magnifier and presses there before the next placement.
    screen.position = overlayBounds.getCentre();
    screen.leftDown = screen.leftPressed = true;
    pick.tick();
    screen.position = overlayBounds.getTopLeft(); // left and top edges count as inside
    pick.tick();
    EXPECT_TRUE (results.values.empty());
    EXPECT_FALSE (pick.hasEnded());

    screen.position = overlayBounds.getBottomRight(); // right and bottom edges are outside
    screen.leftPressed = true;
    pick.tick();
    EXPECT_EQ (results.values, std::vector<std::uint32_t> { 0xFF000000u });
    EXPECT_EQ (pick.getOverlay(), nullptr);
}

TEST (MagnifierPlacement, NearEdgesAndCorners)
{
    const Rectangle<int> area { 0, 0, 1280, 1024 };
    struct Case { Point<int> pointer; Point<int> expected; };
    const Case cases[] {
        { { 400, 300 },   { 418, 318 } },   // open space: below right
        { { 1200, 300 },  { 1041, 318 } },  // right edge: 159 to the left
        { { 1121, 300 },  { 1139, 318 } },  // exactly fits on the right
        { { 1122, 300 },  { 963, 318 } },   // one more and it flips
        { { 400, 1000 },  { 418, 808 } },   // bottom edge: 192 above
        { { 1270, 1020 }, { 1111, 828 } },  // bottom right corner
        { { 0, 0 },       { 18, 18 } },     // top left corner
        { { 100, 1000 },  { 118, 808 } },   // bottom left corner
        { { 1270, 5 },    { 1111, 23 } },   // top right corner
    };

    for (const auto& c : cases)
        EXPECT_EQ (MagnifierOverlay::placementFor (c.pointer, area), c.expected) << c.pointer.toString();

    // A small user area that the overlay cannot fit either side of: never left of or above it.
    EXPECT_EQ (MagnifierOverlay::placementFor ({ 120, 110 }, { 50, 40, 200, 150 }), Point<int> (50, 40));
}

TEST (MagnifierPatch, CornerCellsOffTheScreenAreBlack)
{
    Hands hands;
    ASSERT_NE (hands.display, nullptr);
    hands.fillRoot (0x123456);

    auto input = ScreenInput::createForDesktop();
    ASSERT_NE (input, nullptr);
    MagnifierOverlay overlay;
    struct Case { Point<int> pointer; Rectangle<int> onScreenCells; };
    for (const auto& c : { Case { { 0, 0 }, { 7, 7, 8, 8 } }, Case { { 1279, 1023 }, { 0, 0, 8, 8 } },
                           Case { { 1279, 0 }, { 0, 7, 8, 8 } } })
    {
        EXPECT_TRUE (captureScreenPatch (overlay, *input, c.pointer));
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x)
                EXPECT_EQ (overlay.zoomImage.getPixelAt (x, y).getARGB(),
                           c.onScreenCells.contains (x, y) ? 0xFF123456u : 0xFF000000u)
                    << c.pointer.toString() << " cell " << x << "," << y;
    }
}

TEST (MagnifierLook, SnapshotShowsPatchSwatchAndCode)
{
    ScriptedScreen screen;
    screen.pixelAt = [] (int x, int y) { return ((x + y) % 2 == 0) ? 0xFFE04020u : 0xFF2050C0u; };
    auto input = screen.makeInput();
    MagnifierOverlay overlay;
    EXPECT_TRUE (overlay.showAt ({ 400, 300 }, *input));
    EXPECT_EQ (overlay.sampledColour.getARGB(), 0xFFE04020u);

    const auto snapshot = overlay.createComponentSnapshot (overlay.getLocalBounds());
    // Cells are sharp 9 x 9 blocks: the centre cell's middle and its neighbour's differ.
    EXPECT_EQ (snapshot.getPixelAt (70, 70).getARGB(), 0xFFE04020u);
    EXPECT_EQ (snapshot.getPixelAt (79, 70).getARGB(), 0xFF2050C0u);
    EXPECT_EQ (snapshot.getPixelAt (32, 160).getARGB(), 0xFFE04020u); // the label's swatch

    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("magnifier.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (snapshot.rescaled (282, 348, juce::Graphics::lowResamplingQuality), out);
    }
}

TEST (MagnifierScale, TwoTimesScaleUsesLogicalPlacementAndPhysicalPixels)
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.setGlobalScaleFactor (2.0f);

    ScriptedScreen screen;
    Results results;
    {
        ColourPickTimer pick (results.callback(), screen.makeInput(), nullptr);
        screen.position = { 1000, 900 }; // physical; logical (500, 450) on a 640 x 512 desktop
        pick.tick();
        ASSERT_NE (pick.getOverlay(), nullptr);
        EXPECT_EQ (pick.getOverlay()->getScreenBounds(), Rectangle<int> (341, 258, 141, 174));
        // The patch is the 15 x 15 physical pixels around the physical position.
        EXPECT_EQ (pick.getOverlay()->zoomImage.getPixelAt (7, 7).getARGB(), screen.pixelAt (1000, 900));
        EXPECT_EQ (pick.getOverlay()->zoomImage.getPixelAt (0, 0).getARGB(), screen.pixelAt (993, 893));

        // Physical (700, 600) is logical (350, 300): on the magnifier.
        screen.position = { 700, 600 };
        screen.leftPressed = true;
        pick.tick();
        EXPECT_TRUE (results.values.empty());

        screen.position = { 600, 600 };
        pick.tick();
        screen.leftPressed = true;
        pick.tick();
        EXPECT_EQ (results.values, std::vector<std::uint32_t> { screen.pixelAt (600, 600) });
    }
    desktop.setGlobalScaleFactor (1.0f);
}

TEST (ColourPickLifecycle, OnePickAtATimeAndSilentEnds)
{
    ScriptedScreen screen;
    PickGuard guard;
    Results first, second;
    startScreenColourPick (first.callback(), nullptr, screen.makeInput());
    auto* running = getActiveColourPicker();
    ASSERT_NE (running, nullptr);

    startScreenColourPick (second.callback(), nullptr, screen.makeInput()); // ignored
    EXPECT_EQ (getActiveColourPicker(), running);
    EXPECT_TRUE (first.values.empty());

    // The first tick with the button up ends the wait and places the magnifier.
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return running->getOverlay() != nullptr
                     && running->getOverlay()->getScreenPosition() == Point<int> (418, 318); }, 2000));
    screen.leftPressed = true;
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! first.values.empty(); }, 2000));
    EXPECT_EQ (first.values, std::vector<std::uint32_t> { screen.pixelAt (400, 300) });
    EXPECT_TRUE (second.values.empty());
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));

    // The requester goes: the pick ends without calling back.
    Results orphaned;
    {
        auto requester = std::make_unique<juce::Component>();
        startScreenColourPick (orphaned.callback(), requester.get(), screen.makeInput());
        ASSERT_NE (getActiveColourPicker(), nullptr);
    }
    screen.leftPressed = true;
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));
    vellmox::test::runMessageLoopFor (50);
    EXPECT_TRUE (orphaned.values.empty());

    // Cancelled by its owner.
    Results cancelled;
    startScreenColourPick (cancelled.callback(), nullptr, screen.makeInput());
    cancelScreenColourPick();
    screen.escape = true;
    vellmox::test::runMessageLoopFor (60);
    EXPECT_EQ (getActiveColourPicker(), nullptr);
    EXPECT_TRUE (cancelled.values.empty());
}

TEST (ColourPickOnTheDesktop, XTestClickPicksTheRootAndEscapeCancels)
{
    Hands hands;
    ASSERT_NE (hands.display, nullptr);
    hands.fillRoot (0x123456);
    hands.moveTo (600, 500);
    PickGuard guard;

    Results picked;
    startScreenColourPick (picked.callback());
    ASSERT_NE (getActiveColourPicker(), nullptr);
    vellmox::test::runMessageLoopFor (80);

    // A click shorter than one tick: press and release before the loop runs again.
    hands.moveTo (640, 520);
    ASSERT_TRUE (vellmox::test::magnifierFollows ({ 640, 520 }));
    hands.button (true);
    hands.button (false);
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! picked.values.empty(); }, 2000));
    EXPECT_EQ (picked.values, std::vector<std::uint32_t> { 0xFF123456u });
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));

    // Started with the button held: the release is not a pick; Escape then cancels.
    Results escaped;
    hands.button (true);
    startScreenColourPick (escaped.callback());
    vellmox::test::runMessageLoopFor (60);
    hands.button (false);
    vellmox::test::runMessageLoopFor (60);
    EXPECT_TRUE (escaped.values.empty());
    hands.key (XK_Escape, true);
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! escaped.values.empty(); }, 2000));
    hands.key (XK_Escape, false);
    EXPECT_EQ (escaped.values, std::vector<std::uint32_t> { 0u });
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));
}
// A window of the test's own that takes another colour the moment it is pressed, as a plug-in's
// editor may redraw under the press that picks. A thread with its own connection selects the
// window's presses and recolours it as soon as one arrives.
class RecolouredOnPress
{
public:
    RecolouredOnPress (Rectangle<int> area, std::uint32_t before, std::uint32_t afterPress)
        : after (afterPress)
    {
        window = windows.createWindow (area, before);
        events = xcb_connect (nullptr, nullptr);

        if (window == XCB_WINDOW_NONE || xcb_connection_has_error (events) != 0)
            return;

        const std::uint32_t mask[] = { XCB_EVENT_MASK_BUTTON_PRESS };
        if (auto* error = xcb_request_check (events, xcb_change_window_attributes_checked (events, window, XCB_CW_EVENT_MASK, mask)))
        {
            std::free (error);
            return;
        }

        ready = true;
        thread = std::thread ([this] { run(); });
    }

    ~RecolouredOnPress()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        xcb_disconnect (events);
    }

    // Waits without running the message loop: no tick of a pick can come between.
    bool waitUntilRecoloured (int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return recoloured; });
    }

    bool ready = false;

private:
    void run()
    {
        pollfd descriptor { xcb_get_file_descriptor (events), POLLIN, 0 };

        while (! stop)
        {
            while (auto* event = xcb_poll_for_event (events))
            {
                if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
                    recolour();

                std::free (event);
            }

            ::poll (&descriptor, 1, 10);
        }
    }

    void recolour()
    {
        const std::uint32_t pixel[] = { after };
        std::free (xcb_request_check (events, xcb_change_window_attributes_checked (events, window, XCB_CW_BACK_PIXEL, pixel)));
        // Answered once the server has drawn the window anew.
        std::free (xcb_request_check (events, xcb_clear_area_checked (events, 0, window, 0, 0, 0, 0)));

        const std::lock_guard<std::mutex> lock (mutex);
        recoloured = true;
        changed.notify_all();
    }

    vellmox::test::XcbTestConnection windows;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_connection_t* events = nullptr;
    const std::uint32_t after;
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable changed;
    bool recoloured = false;
    std::thread thread;
};

// The press that picks also reaches the window under the pointer, which redraws at once: the
// colour picked is the one the magnifier showed when the press arrived.
TEST (ColourPickOnTheDesktop, PickIsWhatTheMagnifierShowedBeforeThePressedWindowRedrew)
{
    Hands hands;
    ASSERT_NE (hands.display, nullptr);
    hands.fillRoot (0x123456);
    hands.moveTo (300, 300);
    RecolouredOnPress flag ({ 200, 200, 200, 200 }, 0x770000, 0x8C8C8C);
    ASSERT_TRUE (flag.ready);
    PickGuard guard;

    Results picked;
    startScreenColourPick (picked.callback());
    ASSERT_TRUE (vellmox::test::magnifierFollows ({ 300, 300 }));
    ASSERT_EQ (getActiveColourPicker()->getOverlay()->sampledColour.getARGB(), 0xFF770000u);

    hands.button (true);
    hands.button (false);
    ASSERT_TRUE (flag.waitUntilRecoloured (2000)) << "the press did not reach the window under the pointer";

    auto* desktop = vellmox::DesktopX11::get();
    ASSERT_NE (desktop, nullptr);
    std::vector<std::uint32_t> now;
    ASSERT_TRUE (desktop->readPixels ({ 300, 300, 1, 1 }, now));
    EXPECT_EQ (now, std::vector<std::uint32_t> { 0xFF8C8C8Cu });

    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! picked.values.empty(); }, 2000));
    EXPECT_EQ (picked.values, std::vector<std::uint32_t> { 0xFF770000u });
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));
}

// A left-handed mapping (`xmodmap -e "pointer = 3 2 1"`): the user's left button is physical
// button 3. Its short click picks; a click of the user's right button (physical 1) does not.
TEST (ColourPickOnTheDesktop, LeftHandedButtonMapping)
{
    Hands hands;
    vellmox::test::XcbTestConnection x;
    ASSERT_TRUE (x.isOpen());
    vellmox::test::LeftHandedPointer leftHanded (x);
    ASSERT_TRUE (leftHanded.active);

    hands.fillRoot (0x123456);
    hands.moveTo (640, 520);
    PickGuard guard;

    // Tells when the press has reached this process's connection, and so the pick's listener.
    std::vector<int> seen;
    auto* desktop = vellmox::DesktopX11::get();
    ASSERT_NE (desktop, nullptr);
    const auto id = desktop->addPressListener ([&seen] (int button) { seen.push_back (button); });

    Results picked;
    startScreenColourPick (picked.callback());
    ASSERT_TRUE (vellmox::test::magnifierFollows ({ 640, 520 }));

    hands.button (true, 1);
    hands.button (false, 1);
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! seen.empty(); }, 2000));
    hands.moveTo (700, 560);
    EXPECT_TRUE (vellmox::test::magnifierFollows ({ 700, 560 })); // a tick after the press: still picking
    EXPECT_TRUE (picked.values.empty());

    hands.button (true, 3);
    hands.button (false, 3);
    ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! picked.values.empty(); }, 2000));
    EXPECT_EQ (picked.values, std::vector<std::uint32_t> { 0xFF123456u });
    EXPECT_EQ (seen, (std::vector<int> { 3, 1 }));
    desktop->removePressListener (id);
}

// An X server of the test's own with two screens: 0 true-colour, 1 an 8-bit screen whose
// visual has no colour masks.
class TwoScreenServer
{
public:
    TwoScreenServer()
    {
        int pipeEnds[2];
        if (::pipe (pipeEnds) != 0)
            return;

        const auto fdText = std::to_string (pipeEnds[1]);
        const char* args[] = { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "640x480x24", "-screen", "1", "640x480x8",
                               "-nolisten", "tcp", "-noreset", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char**> (args), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);

        char text[32] = {};
        size_t length = 0;
        for (ssize_t got = 0; length < sizeof (text) - 1 && (got = ::read (pipeEnds[0], text + length, 1)) == 1 && text[length] != '\n';)
            length += (size_t) got;

        ::close (pipeEnds[0]);

        if (pid > 0 && length > 0)
            display = ":" + std::string (text, length);
    }

    ~TwoScreenServer()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    std::string screen (int number) const { return display + "." + std::to_string (number); }

    pid_t pid = -1;
    std::string display;
};

// The pick's pointer on a screen it cannot read, or a screen without colour masks: the pick
// ends without a colour, never with black.
TEST (ColourPickOnAnotherServer, UnreadableScreensGiveNoColour)
{
    TwoScreenServer server;
    ASSERT_FALSE (server.display.empty()) << "no private X server";

    struct Case { const char* name; int connectedScreen; };
    for (const auto& c : { Case { "the pointer on the other screen", 0 }, Case { "a visual without colour masks", 1 } })
    {
        SCOPED_TRACE (c.name);
        vellmox::test::XcbTestConnection x (server.screen (0).c_str());
        ASSERT_TRUE (x.isOpen());
        auto desktop = vellmox::DesktopX11::connect (server.screen (c.connectedScreen).c_str());
        ASSERT_NE (desktop, nullptr);

        // Screen 1 holds the pointer: for a connection to screen 0 it is elsewhere.
        ASSERT_TRUE (x.warpPointer (x.screen (1)->root, 100, 100));
        PickGuard guard;
        Results results;
        startScreenColourPick (results.callback(), nullptr, vellmox::createScreenInputFor (*desktop));
        ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([&] { return ! results.values.empty(); }, 3000));
        EXPECT_EQ (results.values, std::vector<std::uint32_t> { 0u });
        ASSERT_TRUE (vellmox::test::runMessageLoopUntil ([] { return getActiveColourPicker() == nullptr; }, 1000));
    }
}
} // namespace
