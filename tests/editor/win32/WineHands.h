#pragma once

// Real input for tests under Wine: xdotool presses on the X display reach Wine's windows as
// Windows input. Wine starts Linux programs as it starts its own. The message loop runs
// while xdotool does, so that a low-level mouse hook of this thread is served as the input arrives.
// Coordinates are Windows screen pixels, which are the X root's under Wine.
#include "tests/common/TestSupport.h"

#include <juce_core/juce_core.h>

#include <string>

#include <windows.h>

namespace vellmox::test
{
// Wine gives no handle for a Linux process it starts: the shell reports xdotool's exit status
// in a file of its own, which the test reads through Wine's Z: drive.
inline bool xdotool (const juce::String& arguments)
{
    static int calls = 0;
    const auto status = "/tmp/vellmox-xdotool-" + juce::String ((int) GetCurrentProcessId()) + "-" + juce::String (++calls);
    const juce::File statusFile ("Z:" + status.replace ("/", "\\"));
    statusFile.deleteFile();

    auto command = "/bin/sh -c \"/usr/bin/xdotool " + arguments + "; echo $? > " + status + ".part && mv "
                 + status + ".part " + status + "\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};

    std::wstring line (command.toWideCharPointer());

    if (! CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, nullptr, &startup, &process))
        return false;

    for (auto h : { process.hProcess, process.hThread })
        if (h != nullptr)
            CloseHandle (h);

    if (! runMessageLoopUntil ([&] { return statusFile.existsAsFile(); }, 10000))
        return false;

    const auto result = statusFile.loadFileAsString().trim();
    statusFile.deleteFile();
    return result == "0";
}

inline bool moveTo (juce::Point<int> p)
{
    return xdotool ("mousemove " + juce::String (p.x) + " " + juce::String (p.y));
}

// Where the pointer is as Windows sees it, once the X server's move has reached Wine.
inline bool pointerReaches (juce::Point<int> p)
{
    return runMessageLoopUntil ([p]
    {
        POINT at {};
        return GetCursorPos (&at) != 0 && at.x == p.x && at.y == p.y;
    }, 3000);
}

// The screen's pixel as opaque 0xFFRRGGBB.
inline std::uint32_t screenPixel (juce::Point<int> p)
{
    const auto screen = GetDC (nullptr);
    const auto c = GetPixel (screen, p.x, p.y);
    ReleaseDC (nullptr, screen);
    return 0xFF000000u | ((std::uint32_t) GetRValue (c) << 16) | ((std::uint32_t) GetGValue (c) << 8) | GetBValue (c);
}
} // namespace vellmox::test
