/*
 * Keeps the opener's window stacked directly below a question's top-level window on X11.
 * keepAboveOpener creates a self-owned QuestionKeeper per question; each keeper joins a shared
 * list, watches the question's native window ancestry through DesktopX11, and restacks the opener
 * when that ancestry changes, when the question shows and when it gets a new peer. Hiding or
 * deleting the question drops its hold, and the opener goes back on top only once no other keeper
 * holds the same opener.
 */
#include "editor/platform/QuestionStacking.h"

#include "editor/x11/DesktopX11.h"

#include <algorithm>
#include <vector>

namespace vellmox
{
namespace
{
DesktopX11::WindowId windowOf (juce::Component* component)
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;
    // 0 means no window: a null component or one not on the desktop.
    return peer != nullptr ? (DesktopX11::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// One question over its opener. Lives as long as the question and deletes itself with it.
class QuestionKeeper : private juce::ComponentMovementWatcher
{
public:
    QuestionKeeper (juce::Component& q, juce::Component& o)
        : juce::ComponentMovementWatcher (&q), question (q), opener (&o)
    {
        // The shared list lets release() see whether other keepers still hold the same opener.
        all().push_back (this);
        watchCurrentWindow();
    }

    ~QuestionKeeper() override
    {
        stopWatchingWindow();
        auto& keepers = all();
        keepers.erase (std::remove (keepers.begin(), keepers.end(), this), keepers.end());
        release();
    }

private:
    static std::vector<QuestionKeeper*>& all()
    {
        static std::vector<QuestionKeeper*> keepers;
        return keepers;
    }

    void componentMovedOrResized (bool, bool) override {}

    void componentPeerChanged() override
    {
        // A new peer is a new X window, so the watch on the old window id is replaced.
        stopWatchingWindow();
        watchCurrentWindow();
    }

    void componentVisibilityChanged() override
    {
        if (question.isShowing())
            keepAbove();
        else
            release();
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        // The base class handles the deletion first, while this object still exists; after delete
        // this no member may be touched.
        juce::ComponentMovementWatcher::componentBeingDeleted (component);

        if (&component == &question)
            delete this;
    }

    void watchCurrentWindow()
    {
        auto* desktop = DesktopX11::get();
        const auto window = windowOf (&question);

        if (desktop == nullptr || window == 0)
            return;

        // The callback restacks each time the question window's ancestry changes, as when a window
        // manager frames it.
        watchId = desktop->watchAncestry (window, [this] { keepAbove(); });
        // Restacks at once as well, in case the window is already framed.
        keepAbove();
    }

    void stopWatchingWindow()
    {
        if (watchId != 0)
            if (auto* desktop = DesktopX11::get())
                desktop->stopWatching (watchId);

        watchId = 0;
    }

    // Puts the opener directly below the question's top-level window, as long as both are there.
    void keepAbove()
    {
        auto* desktop = DesktopX11::get();
        const auto openerWindow = windowOf (opener.getComponent());
        const auto questionWindow = windowOf (&question);

        if (desktop == nullptr || openerWindow == 0 || questionWindow == 0 || ! question.isShowing())
            return;

        const auto top = desktop->topLevelOf (questionWindow);

        // holding is set only when the restack succeeds, so release() restacks only after a real
        // hold.
        if (top != 0 && top != openerWindow && desktop->restack (openerWindow, top))
            holding = true;
    }

    // The opener back on top once no question holds it below itself.
    void release()
    {
        if (! holding)
            return;

        holding = false;
        auto* openerComponent = opener.getComponent();

        // With two questions open from one opener, closing the first leaves the opener below the
        // second.
        for (auto* other : all())
            if (other != this && other->holding && other->opener.getComponent() == openerComponent)
                return;

        if (auto* desktop = DesktopX11::get())
            if (const auto openerWindow = windowOf (openerComponent); openerWindow != 0)
                desktop->restack (openerWindow, 0);
    }

    juce::Component& question;
    juce::Component::SafePointer<juce::Component> opener;
    int watchId = 0;
    bool holding = false;

    JUCE_DECLARE_NON_COPYABLE (QuestionKeeper)
};
} // namespace

void keepAboveOpener (juce::Component& question, juce::Component* opener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (opener == nullptr || opener == &question || opener->getPeer() == nullptr)
        return;

    // The keeper deletes itself in componentBeingDeleted when the question goes.
    new QuestionKeeper (question, *opener); // deletes itself with the question
}
} // namespace vellmox
