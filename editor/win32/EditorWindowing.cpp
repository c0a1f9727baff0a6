#include "editor/platform/EditorWindowing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

namespace vellmox
{
namespace
{
// Wine exports this from ntdll; Windows does not.
bool runsUnderWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}

// The framework's Windows peers turn repaint requests into paint messages only on a DXGI
// vertical-blank signal, which Wine never gives (IDXGIOutput::WaitForVBlank fails there): the
// windows would keep their first frame. Under Wine this timer paints what each of the module's
// own peers has pending instead; the framework in this module knows no other program's windows.
class WineRepaintTimer final : private juce::Timer
{
public:
    static constexpr int intervalMs = 16;

    WineRepaintTimer() { startTimer (intervalMs); }
    ~WineRepaintTimer() override { stopTimer(); }

private:
    void timerCallback() override
    {
        juce::Array<juce::ComponentPeer*> peers;

        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            peers.add (juce::ComponentPeer::getPeer (i));

        // A paint may delete windows: each peer is looked up again before it paints.
        for (auto* peer : peers)
            if (juce::ComponentPeer::isValidPeer (peer))
                peer->performAnyPendingRepaintsNow();
    }
};

// One timer for every editor of the process, while any exists.
int servicesAlive = 0;
std::unique_ptr<WineRepaintTimer> repaintTimer;
} // namespace

void prepareEditorWindowing() {}

struct EditorWindowService::Impl
{
};

EditorWindowService::EditorWindowService()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (servicesAlive++ == 0 && runsUnderWine())
        repaintTimer = std::make_unique<WineRepaintTimer>();
}

EditorWindowService::~EditorWindowService()
{
    if (--servicesAlive == 0)
        repaintTimer.reset();
}
// A child window moves with its parent window.
void placeEmbeddedWindows (juce::Component&) {}
} // namespace vellmox
