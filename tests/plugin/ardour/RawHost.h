#pragma once

// A VST3 host of the tests' own, written on the SDK's interfaces without the framework's
// hosting, the way a host built on another toolkit is: it loads a module, makes its component
// and controller, opens the editor view in an XCB window of its own and drives everything from
// one poll loop over the descriptors and timers registered with its run loop, on the calling
// thread. While that loop runs, nothing else runs the test program's own message loop.
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellmox::rawhost
{
using namespace Steinberg;

// Event handlers by descriptor and timers, called from runOnce on the thread that runs it.
class PollRunLoop final : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    // Owned by the host: references are not counted.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Waits at most maxWaitMs for a descriptor or the next timer, then calls whatever is due.
    void runOnce (int maxWaitMs);
    // Runs until the predicate holds or the time is up; returns the predicate.
    bool runUntil (const std::function<bool()>& done, int timeoutMs);
    void runFor (int milliseconds);

    size_t numTimers() const { return timers.size(); }
    size_t numEventHandlers() const { return handlers.size(); }
    // The host's own descriptors (its X connection), served by the same loop.
    std::function<void()> onHostTurn;

private:
    struct Handler { Linux::IEventHandler* handler; int fd; uint64_t id; };
    struct Timer { Linux::ITimerHandler* handler; int64_t intervalMs; int64_t dueMs; uint64_t id; };

    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    uint64_t nextId = 1;
};

// An XCB connection of the host's own with its top-level window.
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();

    bool isValid() const { return window != 0; }
    xcb_connection_t* connection() const { return conn; }
    xcb_window_t id() const { return window; }

    void setSize (int width, int height);
    // Puts the window above its siblings (all host windows open at the screen's corner).
    void raise() const;
    // Destroys the window (and every window inside it) now.
    void destroy();
    // The window's size as the X server has it.
    std::pair<int, int> size() const;
    // Reads and drops whatever events the host's connection has received.
    void drainEvents();

    // The first window below this one whose WM_NAME is the given text, or 0.
    xcb_window_t findChildNamed (const std::string& name) const;
    // The first window below this one of exactly this size, or 0.
    xcb_window_t findChildOfSize (int width, int height) const;
    // The first window anywhere on the screen whose WM_NAME is the given text, or 0.
    xcb_window_t findAnywhereNamed (const std::string& name) const;
    // A window's bounds in root coordinates (x, y, width, height); all 0 when it has none.
    std::array<int, 4> rootBounds (xcb_window_t target) const;
    // One pixel of a window (0x00RRGGBB), or -1 when it cannot be read.
    int64_t pixelOf (xcb_window_t target, int x, int y) const;
    // The pixels of an area of a window, row by row (0x00RRGGBB); empty when they cannot be read.
    std::vector<uint32_t> pixelsOf (xcb_window_t target, int x, int y, int width, int height) const;
    // A point of a window in root coordinates.
    std::pair<int, int> toRoot (xcb_window_t target, int x, int y) const;

    // A click of the left button at a root position, through XTest.
    void click (int rootX, int rootY) const;
    // A press and release of the key that types the given keysym, through XTest.
    void pressKey (uint32_t keysym) const;

private:
    xcb_window_t findBelow (xcb_window_t parent, const std::function<bool (xcb_window_t)>& matches) const;
    bool isNamed (xcb_window_t candidate, const std::string& name) const;

    xcb_connection_t* conn = nullptr;
    xcb_window_t window = 0;
};

// The dynamic library of a bundle, entered and its factory taken.
class Module
{
public:
    explicit Module (const std::string& bundlePath);
    ~Module();

    IPluginFactory* factory() const { return pluginFactory; }
    const std::string& error() const { return loadError; }

private:
    void* handle = nullptr;
    IPluginFactory* pluginFactory = nullptr;
    std::string loadError;
};

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override;
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The module's first effect class: its component and its controller, connected.
class Effect
{
public:
    Effect (Module& module, HostApplication& host, ComponentHandler& handler);
    ~Effect();

    bool isValid() const { return component != nullptr && controller != nullptr; }
    bool setState (const void* data, size_t size);
    Vst::IEditController* editController() const { return controller; }

private:
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    bool controllerIsComponent = false;
};

// The editor view in the host's window, sized the way Ardour 7 sizes it (as its calls into a view
// show). Whether the window can be resized is decided once, from the view's canResize when the
// window is made. A size request from a view that cannot be resized is confirmed with onSize at
// once and becomes the window's least size; on the next loop turn, as a toolkit's resize pass, a
// fixed window takes exactly that size, while a resizable one grows to it and never shrinks. A
// request from a view that can be resized leaves the window as it is, and the view is given the
// window's size.
class ViewWindow final : public IPlugFrame
{
public:
    ViewWindow (IPlugView* view, PollRunLoop& loop);
    ~ViewWindow();

    bool isAttached() const { return attached; }
    HostWindow& window() { return *hostWindow; }
    IPlugView* plugView() const { return view; }
    // The view's own size, as it reports it.
    std::pair<int, int> viewSize() const;
    // The window's size as the host keeps it (the X window follows it).
    std::pair<int, int> windowSize() const { return { windowWidth, windowHeight }; }

    // The host's turn of its loop: events of its own connection, then a pending layout.
    void hostTurn();

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override;
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    void setWindowSize (int width, int height);

    IPlugView* view;
    PollRunLoop& runLoop;
    std::unique_ptr<HostWindow> hostWindow;
    bool attached = false;
    bool resizableWindow = false;
    int requestWidth = 0, requestHeight = 0;
    int windowWidth = 0, windowHeight = 0;
    bool layoutPending = false;
};

// Bytes in memory as a stream.
class MemoryStream final : public IBStream
{
public:
    MemoryStream (const void* data, size_t size);

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<char> bytes;
    int64 position = 0;
};
} // namespace vellmox::rawhost
