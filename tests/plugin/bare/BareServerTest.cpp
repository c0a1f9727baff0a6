// The product module in the tests' own host on an X server where no client has run before and no
// window manager runs: the atoms the framework only looks up when they exist are None there.
// The test main fails the run on any X error that reaches the process's handler, as a host's
// handler would end the process.
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/plugin/ardour/RawHost.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace
{
using namespace vellmox::rawhost;

bool atomExists (const char* name)
{
    auto* conn = xcb_connect (nullptr, nullptr);
    auto* reply = xcb_intern_atom_reply (conn, xcb_intern_atom (conn, 1, (uint16_t) std::strlen (name), name), nullptr);
    const auto exists = reply != nullptr && reply->atom != XCB_ATOM_NONE;
    std::free (reply);
    xcb_disconnect (conn);
    return exists;
}

TEST (BareServer, TheEditorOpensAndClosesWithTheHostedEditorInside)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    ASSERT_FALSE (atomExists ("_NET_WM_WINDOW_TYPE")) << "the server is not bare";

    Module module { vellmox::test::productBundle().getFullPathName().toStdString() };
    ASSERT_NE (module.factory(), nullptr) << module.error();
    HostApplication host;
    ComponentHandler handler;
    Effect effect { module, host, handler };
    ASSERT_TRUE (effect.isValid());
    PollRunLoop loop;

    VellmoxProcessor source;
    source.hostedDescription = vellmox::test::describeUserFixture ("VxTimerView");
    source.hasHostedPlugin = true;
    juce::MemoryBlock state;
    source.getStateInformation (state);

    {
        ViewWindow window (effect.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
        ASSERT_TRUE (window.isAttached());
        loop.onHostTurn = [&window] { window.hostTurn(); };
        loop.runFor (300);

        ASSERT_TRUE (effect.setState (state.getData(), state.getSize()));
        EXPECT_TRUE (loop.runUntil ([&] { return window.window().findChildNamed ("VxTimerView") != 0; }, 20000))
            << "the hosted editor was not embedded";
        loop.runFor (300);
        loop.onHostTurn = nullptr;
    }

    loop.runFor (300);
}
} // namespace
