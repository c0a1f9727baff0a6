// The shared test main fails a run on any X error, on any connection in the process and also
// outside a test. Each case runs this program again with one test that provokes an error.
#include <gtest/gtest.h>

// The framework's display, with the X headers: after the test framework, whose names they clash with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/x11/FrameworkDisplay.h"
#include "library/ChildProcess.h"
#include "tests/common/TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
using namespace vellmox::test;

// A window that existed and is gone: the server answers every request about it with BadWindow.
unsigned long goneWindow (Display* display)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (display, window);
    XSync (display, False);
    return window;
}

// An Xlib connection of the process's own, as a hosted module may open: a query on a gone window.
void provokeOnAnXlibConnection()
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, goneWindow (display), &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);

    XCloseDisplay (display);
}

const char* provokeAt() { return std::getenv ("VELLMOX_PROVOKE_X_ERROR_AT"); }
bool provokes (const char* when) { return provokeAt() != nullptr && std::string (provokeAt()) == when; }

struct ProvokeInTearDown : testing::Environment
{
    void TearDown() override { provokeOnAnXlibConnection(); }
};

struct ProvokeAfterMain
{
    ~ProvokeAfterMain()
    {
        if (provokes ("exit"))
            provokeOnAnXlibConnection();
    }
} provokeAfterMain;

[[maybe_unused]] const bool environmentAdded = provokes ("teardown") && testing::AddGlobalTestEnvironment (new ProvokeInTearDown) != nullptr;
} // namespace

// Run only by the cases below, in a program of their own.
TEST (DISABLED_Provoke, OnAnXlibConnection) { provokeOnAnXlibConnection(); }

TEST (DISABLED_Provoke, OnTheFrameworksConnection)
{
    // The framework's own display embeds a window that is gone. The connection that made it
    // stays open, so that no new connection is given its range of window numbers.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto gone = goneWindow (display);

    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    {
        juce::XEmbedComponent embedded (gone, false, false);
        embedded.setBounds (0, 0, 100, 100);
        window.addAndMakeVisible (embedded);
        runMessageLoopFor (100);
        window.removeChildComponent (&embedded);
    }
    window.removeFromDesktop();
    XCloseDisplay (display);
}

// With the product's protection of the framework's connection, an error that is not about a
// vanished window still reaches the handler.
TEST (DISABLED_Provoke, OnTheFrameworksProtectedConnection)
{
    vellmox::protectFrameworkDisplay();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    XFree (XGetAtomName (display, (Atom) 0x7fffff));
}

TEST (DISABLED_Provoke, Nothing) {}

// The run goes on after an error, and reports each test as usual.
TEST (DISABLED_Provoke, Afterwards) { SUCCEED(); }

TEST (XErrors, AnyXErrorFailsTheRunAndNamesTheRequest)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    struct Case
    {
        const char* where;
        const char* test;        // the provoking test
        const char* provokeAt;   // or where outside a test
        const char* request;
        const char* error = "BadWindow";
    };

    const Case cases[] = {
        { "on an Xlib connection of the process, in a test", "OnAnXlibConnection", "", "X_QueryTree (major 15" },
        { "on the framework's own connection, in a test", "OnTheFrameworksConnection", "", "X_GetWindowAttributes (major 3" },
        { "on the framework's protected connection, not about a window", "OnTheFrameworksProtectedConnection", "", "X_GetAtomName (major 17", "BadAtom" },
        { "outside any test, in the environment's tear-down", "Nothing", "teardown", "X_QueryTree (major 15" },
        { "after main has returned", "Nothing", "exit", "X_QueryTree (major 15" },
    };

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto provoking = juce::String ("DISABLED_Provoke.") + c.test;
        ScannerChildProcess child;
        ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "VELLMOX_PROVOKE_X_ERROR_AT=\"$1\" exec \"$2\" --gtest_also_run_disabled_tests "
                                                     "--gtest_filter=\"$3:DISABLED_Provoke.Afterwards\" 2>&1",
                                    "sh", c.provokeAt, self, provoking }));
        const auto output = child.readAllProcessOutput (120000);
        EXPECT_NE (child.getExitCode(), 0) << output;
        EXPECT_TRUE (output.contains ("*** X ERROR on connection") && output.contains (c.error) && output.contains (c.request)) << output;
        EXPECT_TRUE (output.contains ("[       OK ] DISABLED_Provoke.Afterwards")) << output;

        if (juce::String (c.provokeAt).isEmpty())
            EXPECT_TRUE (output.contains ("[  FAILED  ] " + provoking)) << output;
        else
            EXPECT_TRUE (output.contains ("[  PASSED  ] 2 tests.")) << output;
    }
}
