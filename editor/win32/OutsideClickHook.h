#pragma once

#include "editor/platform/OutsideClickHook.h"

#include <functional>

// The outside-click hook on Windows: a desktop-wide low-level mouse hook (WH_MOUSE_LL) on the
// message thread, which Windows calls inside that thread's message loop. A left or right press
// whose window under the pointer has another top-level (root) window than the installer's
// window posts one call; the hook never swallows a press. installOutsideClickHook gives null
// when Windows refuses the hook. At most one hook is active at a time.
struct OutsideClickHook
{
    void* hook = nullptr;       // HHOOK
    void* rootWindow = nullptr; // HWND: the root of the installer's window; null for none
    std::function<void()> callback;
};

// The hook the hook procedure consults, or null.
OutsideClickHook* getActiveOutsideClickHook() noexcept;
