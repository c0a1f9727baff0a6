/*
 * Installs and removes a desktop-wide low-level mouse hook that posts the installer's callback to
 * the message loop when a left or right press lands under a window whose root differs from the
 * installer's root. A single global pointer names the record the hook procedure reads: installing
 * makes the new record active, and removing clears that pointer only if it still names the record
 * being removed. install allocates each record on the heap, and only remove frees it.
 */
#include "editor/win32/OutsideClickHook.h"

#include <windows.h>

namespace
{
OutsideClickHook* activeOutsideClickHook = nullptr;

HWND rootOf (HWND window)
{
    return window != nullptr ? GetAncestor (window, GA_ROOT) : nullptr;
}

LRESULT CALLBACK outsideClickHookProc (int code, WPARAM message, LPARAM data)
{
    if (code == HC_ACTION && activeOutsideClickHook != nullptr
        && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN))
    {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*> (data);
        // A press over no window gives a null root, which counts as inside only when the installer
        // also had no window.
        const auto root = rootOf (WindowFromPoint (event->pt));

        // The callback is copied into the posted lambda, so the call can still run after the
        // record has been removed.
        if (root != static_cast<HWND> (activeOutsideClickHook->rootWindow))
            juce::MessageManager::callAsync ([call = activeOutsideClickHook->callback]
            {
                if (call)
                    call();
            });
    }

    // Never swallowed: the press reaches its window as usual.
    return CallNextHookEx (nullptr, code, message, data);
}
} // namespace

OutsideClickHook* getActiveOutsideClickHook() noexcept
{
    return activeOutsideClickHook;
}

OutsideClickHook* installOutsideClickHook (juce::Component* window, std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto record = std::make_unique<OutsideClickHook>();
    record->rootWindow = window != nullptr ? rootOf (static_cast<HWND> (window->getWindowHandle())) : nullptr;
    record->callback = std::move (callback);

    // With a thread id of 0 the hook covers every desktop window, and Windows calls it on this
    // thread.
    const auto hook = SetWindowsHookExA (WH_MOUSE_LL, outsideClickHookProc, GetModuleHandleA (nullptr), 0);

    if (hook == nullptr)
        return nullptr;

    record->hook = hook;
    activeOutsideClickHook = record.get();
    return record.release();
}

void removeOutsideClickHook (OutsideClickHook* record)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (record == nullptr)
        return;

    if (record->hook != nullptr)
        UnhookWindowsHookEx (static_cast<HHOOK> (record->hook));

    if (activeOutsideClickHook == record)
        activeOutsideClickHook = nullptr;

    delete record;
}
