#include "editor/x11/OutsideClickHook.h"

#include "editor/x11/DesktopX11.h"

namespace
{
constexpr int leftButton = 1;
constexpr int rightButton = 3;

// Both sides of one press arrive within one or two turns of the message loop; a press seen on
// one side only for longer than this has no partner coming (the pointer left the window
// between the press and its reading, or the framework dropped the press).
constexpr juce::uint32 pairingLimitMs = 1000;

using vellmox::DesktopX11;

DesktopX11::WindowId windowOf (juce::ComponentPeer& peer)
{
    return (DesktopX11::WindowId) (juce::pointer_sized_uint) peer.getNativeHandle();
}

DesktopX11::WindowId topLevelOfComponentWindow (DesktopX11& desktop, juce::Component* component)
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;
    return peer != nullptr ? desktop.topLevelOf (windowOf (*peer)) : 0;
}

// Whether the framework receives the press at the pointer: the innermost window there is one
// of this process's windows, and a component of it takes presses at that point.
bool frameworkReceivesPress (const DesktopX11::PointerState& pointer)
{
    if (pointer.innermostUnder == 0)
        return false;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);

        if (peer == nullptr || windowOf (*peer) != pointer.innermostUnder)
            continue;

        auto& desktop = juce::Desktop::getInstance();
        const auto logical = desktop.getDisplays().physicalToLogical (pointer.position.toFloat()) / desktop.getGlobalScaleFactor();
        auto& component = peer->getComponent();
        return component.getComponentAt (component.getLocalPoint (nullptr, logical.roundToInt())) != nullptr;
    }

    return false;
}
} // namespace

bool isOutsidePress (int button, unsigned long topLevelUnderPointer, unsigned long topLevelOfWindow) noexcept
{
    if (button != leftButton && button != rightButton)
        return false;

    // Over the bare desktop, or with no window to be inside of, every press is outside.
    return topLevelUnderPointer == 0 || topLevelOfWindow == 0 || topLevelUnderPointer != topLevelOfWindow;
}

void OutsideClickHook::dropStalePresses()
{
    const auto now = juce::Time::getMillisecondCounter();

    while (! frameworkPressesAhead.empty() && now - frameworkPressesAhead.front().arrived > pairingLimitMs)
        frameworkPressesAhead.pop_front();

    while (! rawPressesAhead.empty() && now - rawPressesAhead.front() > pairingLimitMs)
        rawPressesAhead.pop_front();
}

void OutsideClickHook::post()
{
    juce::MessageManager::callAsync ([call = callback]
    {
        if (call)
            call();
    });
}

void OutsideClickHook::mouseDown (const juce::MouseEvent& e)
{
    if (! (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown()))
        return;

    dropStalePresses();

    // Its raw side came first and was decided then.
    if (! rawPressesAhead.empty())
    {
        rawPressesAhead.pop_front();
        return;
    }

    auto* own = window.getComponent();
    const auto inside = own != nullptr && e.eventComponent != nullptr
                     && (e.eventComponent == own || own->isParentOf (e.eventComponent));
    frameworkPressesAhead.push_back ({ inside, juce::Time::getMillisecondCounter() });
}

void OutsideClickHook::rawPress (int button)
{
    if (button != leftButton && button != rightButton)
        return;

    auto* desktop = DesktopX11::get();

    if (desktop == nullptr)
        return;

    dropStalePresses();

    // The framework has delivered this press already, and whatever it opened may lie under
    // the pointer now: the component it went to decides.
    if (! frameworkPressesAhead.empty())
    {
        const auto inside = frameworkPressesAhead.front().inside;
        frameworkPressesAhead.pop_front();

        if (! inside)
            post();

        return;
    }

    // Not delivered yet, so nothing it opens can be under the pointer yet.
    const auto pointer = desktop->queryPointer (true);

    if (frameworkReceivesPress (pointer))
        rawPressesAhead.push_back (juce::Time::getMillisecondCounter());

    if (isOutsidePress (button, pointer.topLevelUnder, topLevelOfComponentWindow (*desktop, window.getComponent())))
        post();
}

OutsideClickHook* installOutsideClickHook (juce::Component* window, std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* desktop = DesktopX11::get();

    if (desktop == nullptr || ! desktop->hasRawPresses())
        return nullptr;

    auto hook = std::make_unique<OutsideClickHook>();
    hook->window = window;
    hook->callback = std::move (callback);

    // The listeners live exactly as long as the record: removeOutsideClickHook removes them first.
    auto* record = hook.get();
    hook->listenerId = desktop->addPressListener ([record] (int button) { record->rawPress (button); });
    juce::Desktop::getInstance().addGlobalMouseListener (record);

    return hook.release();
}

void removeOutsideClickHook (OutsideClickHook* hook)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (hook == nullptr)
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (hook);

    if (auto* desktop = DesktopX11::get())
        desktop->removePressListener (hook->listenerId);

    delete hook;
}
