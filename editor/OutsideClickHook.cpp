/*
 * Watches raw left and right presses on the X desktop on behalf of one window, and posts the
 * installer's callback to the message loop for each press whose top-level window is not that
 * window's own. installOutsideClickHook builds a heap record and registers a press listener that
 * reads it. removeOutsideClickHook must be what frees the record, and it unregisters the listener
 * first.
 */
#include "editor/OutsideClickHook.h"

#include "editor/DesktopX11.h"

namespace
{
constexpr int leftButton = 1;
constexpr int rightButton = 3;

// Yields 0 when the component is gone or has no peer, and isOutsidePress then treats the press as
// outside.
unsigned long topLevelOfComponentWindow (vellmox::DesktopX11& desktop, juce::Component* component)
{
    if (component == nullptr)
        return 0;

    auto* peer = component->getPeer();

    if (peer == nullptr)
        return 0;

    return desktop.topLevelOf ((vellmox::DesktopX11::WindowId) peer->getNativeHandle());
}
} // namespace

bool isOutsidePress (int button, unsigned long topLevelUnderPointer, unsigned long topLevelOfWindow) noexcept
{
    if (button != leftButton && button != rightButton)
        return false;

    // Over the bare desktop, or with no window to be inside of, every press is outside.
    return topLevelUnderPointer == 0 || topLevelOfWindow == 0 || topLevelUnderPointer != topLevelOfWindow;
}

OutsideClickHook* installOutsideClickHook (juce::Component* window, std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* desktop = vellmox::DesktopX11::get();

    if (desktop == nullptr || ! desktop->hasRawPresses())
        return nullptr;

    auto hook = std::make_unique<OutsideClickHook>();
    hook->window = window;
    hook->callback = std::move (callback);

    auto* record = hook.get();
    // The listener captures the raw record pointer, so it stays valid after the unique_ptr is
    // released to the caller below.
    hook->listenerId = desktop->addPressListener ([record, desktop] (int button)
    {
        // The listener lives exactly as long as the record: removeOutsideClickHook removes it first.
        if (button != leftButton && button != rightButton)
            return;

        const auto under = desktop->queryPointer().topLevelUnder;
        const auto own = topLevelOfComponentWindow (*desktop, record->window.getComponent());

        if (isOutsidePress (button, under, own))
        {
            // Posting a copy of the callback lets the queued call still run if the hook has been
            // removed and deleted by then.
            auto call = record->callback;
            juce::MessageManager::callAsync ([call]
            {
                if (call)
                    call();
            });
        }
    });

    return hook.release();
}

void removeOutsideClickHook (OutsideClickHook* hook)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (hook == nullptr)
        return;

    // Unregistering before the delete keeps the listener from reading a freed record.
    if (auto* desktop = vellmox::DesktopX11::get())
        desktop->removePressListener (hook->listenerId);

    delete hook;
}
