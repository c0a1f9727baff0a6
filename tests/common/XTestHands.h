#pragma once

// The test's own X connection, standing for the user's hands: pointer moves, button presses
// and keys through XTest, and the root window's fill. Only for programs with their own display.
// Each request is checked: one that fails fails the running test and returns false.
#include "tests/common/XcbConnection.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace vellmox::test
{
struct XTestHands
{
    bool moveTo (int x, int y) { return fake (XCB_MOTION_NOTIFY, 0, x, y, "XTest motion"); }
    bool button (bool down, unsigned int b = 1) { return fake (down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, (uint8_t) b, 0, 0, "XTest button"); }
    bool click (int x, int y) { return moveTo (x, y) && button (true) && button (false); }

    bool key (KeySym sym, bool down)
    {
        const auto code = keycodeOf (sym);

        if (code == 0)
        {
            ADD_FAILURE() << "no key produces keysym 0x" << std::hex << sym;
            return false;
        }

        return fake (down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, 0, 0, "XTest key");
    }

    bool fillRoot (unsigned long rgb)
    {
        const uint32_t pixel = (uint32_t) rgb;
        return x.check (xcb_change_window_attributes_checked (display, x.root(), XCB_CW_BACK_PIXEL, &pixel), "ChangeWindowAttributes")
            && x.check (xcb_clear_area_checked (display, 0, x.root(), 0, 0, 0, 0), "ClearArea");
    }

    // The first key that produces the keysym, in the core keyboard mapping's column order.
    uint8_t keycodeOf (KeySym sym)
    {
        const auto* setup = xcb_get_setup (display);
        const auto count = (uint8_t) (setup->max_keycode - setup->min_keycode + 1);
        xcb_generic_error_t* error = nullptr;
        auto* mapping = xcb_get_keyboard_mapping_reply (display, xcb_get_keyboard_mapping (display, setup->min_keycode, count), &error);
        std::free (error);
        uint8_t found = 0;

        if (mapping != nullptr)
        {
            const auto* syms = xcb_get_keyboard_mapping_keysyms (mapping);
            const int perCode = mapping->keysyms_per_keycode;

            for (int column = 0; column < perCode && found == 0; ++column)
                for (int i = 0; i < count && found == 0; ++i)
                    if (syms[i * perCode + column] == sym)
                        found = (uint8_t) (setup->min_keycode + i);
        }

        std::free (mapping);
        return found;
    }

    XcbConnection x;
    // The connection, or nullptr without an X server.
    xcb_connection_t* const display = x.get();

private:
    // Waits until the server has taken the event, as the presses of a test must be in order.
    bool fake (uint8_t type, uint8_t detail, int rootX, int rootY, const char* what)
    {
        return x.check (xcb_test_fake_input_checked (display, type, detail, XCB_CURRENT_TIME, x.root(),
                                                     (int16_t) rootX, (int16_t) rootY, XCB_NONE),
                        what);
    }

};
} // namespace vellmox::test
