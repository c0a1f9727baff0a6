/*
 * Implements a small VST3 host for tests. PollRunLoop serves the plugin's descriptors and timers
 * with poll() and ends each turn with onHostTurn. HostWindow wraps an XCB connection and its
 * top-level window, for tree searches, pixel reads and XTest input. Module dlopens a bundle's
 * library and takes its factory, and Effect creates the first audio-effect class's component and
 * controller from it. ViewWindow embeds the controller's view in a HostWindow and defers
 * fixed-size resizes to the next host turn. MemoryStream feeds stored state bytes to the component
 * and the controller.
 */
#include "tests/plugin/ardour/RawHost.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <poll.h>

namespace vellmox::rawhost
{
namespace
{
// Compares the ids byte for byte over the full TUID size, so both pointers must reach that many
// bytes.
bool sameId (const void* a, const void* b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

// A round trip: every request before it has been handled by the server.
void sync (xcb_connection_t* conn)
{
    // The reply is freed unread, and freeing a null reply after an error does nothing.
    std::free (xcb_get_input_focus_reply (conn, xcb_get_input_focus (conn), nullptr));
}

// A monotonic clock, so timer due times do not move when the wall clock is changed.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

// Shared queryInterface body: it hands out self for FUnknown or for the one id the class
// implements. No count is taken, because these classes' addRef is a constant.
template <typename Interface>
tresult answer (Interface* self, const TUID asked, const TUID own, void** obj)
{
    if (sameId (asked, FUnknown_iid) || sameId (asked, own))
    {
        *obj = self;
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}
} // namespace

//==============================================================================
tresult PLUGIN_API PollRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // Duplicates are not checked: the same handler registered twice gets two entries, and
    // unregister removes both.
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;

    // The id is unique for each registration, so runOnce can tell whether an entry still exists
    // after callbacks have changed the vector.
    handlers.push_back ({ handler, fd, nextId++ });
    return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto before = handlers.size();
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const Handler& h) { return h.handler == handler; }),
                    handlers.end());
    // kInvalidArgument means no entry had this handler.
    return handlers.size() != before ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API PollRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval is refused because such a timer would be due on every turn.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    // The first call is one interval away: if it is registered at 1000 ms with 16, it is due at
    // 1016.
    timers.push_back ({ handler, (int64_t) milliseconds, nowMs() + (int64_t) milliseconds, nextId++ });
    return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return timers.size() != before ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API PollRunLoop::queryInterface (const TUID iid, void** obj)
{
    return answer (this, iid, Linux::IRunLoop_iid, obj);
}

void PollRunLoop::runOnce (int maxWaitMs)
{
    // The wait is cut to the earliest timer, with overdue timers clamped to 0. For example, with
    // maxWaitMs 50 and a timer due in 12 ms, poll waits 12 ms; if a timer is overdue, it does not
    // wait.
    auto wait = (int64_t) maxWaitMs;
    const auto start = nowMs();

    for (const auto& t : timers)
        wait = std::min (wait, std::max ((int64_t) 0, t.dueMs - start));

    std::vector<pollfd> fds;
    // The ids are kept alongside fds because callbacks may erase or add handlers, which shifts
    // indexes in handlers.
    std::vector<uint64_t> ids;

    for (const auto& h : handlers)
    {
        fds.push_back ({ h.fd, POLLIN, 0 });
        ids.push_back (h.id);
    }

    ::poll (fds.data(), (nfds_t) fds.size(), (int) wait);

    // Callbacks may register and unregister: each is looked up again before it is called.
    for (size_t i = 0; i < fds.size(); ++i)
    {
        // Errors and hang-ups also count, so a handler gets a call in which it can notice its
        // descriptor failing.
        if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
            continue;

        // The lookup is by id rather than by index; a handler removed by an earlier callback in
        // this turn is skipped.
        const auto found = std::find_if (handlers.begin(), handlers.end(), [&] (const Handler& h) { return h.id == ids[i]; });

        if (found != handlers.end())
            found->handler->onFDIsSet (found->fd);
    }

    // Due ids are collected first against one now, because onTimer may change timers and
    // invalidate any iterator held across the call.
    std::vector<uint64_t> due;
    const auto now = nowMs();

    for (const auto& t : timers)
        if (t.dueMs <= now)
            due.push_back (t.id);

    for (auto id : due)
    {
        const auto found = std::find_if (timers.begin(), timers.end(), [id] (const Timer& t) { return t.id == id; });

        if (found == timers.end())
            continue;

        // The timer is rescheduled from now, not from its old due time, so a late turn causes no
        // burst of catch-up calls. For example, interval 16, due 1016, run at 1030: next due at
        // 1046.
        found->dueMs = now + found->intervalMs;
        // The pointer is copied before the call because onTimer may unregister itself and erase
        // this entry.
        auto* handler = found->handler;
        handler->onTimer();
    }

    // Runs on every turn after the plugin's callbacks, whether or not anything was due.
    if (onHostTurn)
        onHostTurn();
}

bool PollRunLoop::runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = nowMs() + timeoutMs;

    // When the predicate already holds, it returns true without running a turn.
    while (! done())
    {
        const auto left = end - nowMs();

        // At the deadline the predicate is asked once more, so a condition met during the last
        // turn still counts.
        if (left <= 0)
            return done();

        // Turns of at most 50 ms keep the predicate checked often even without events. For
        // example, a timeout of 120 gives turns of 50, 50 and 20.
        runOnce ((int) std::min ((int64_t) 50, left));
    }

    return true;
}

void PollRunLoop::runFor (int milliseconds)
{
    const auto end = nowMs() + milliseconds;
    // The extra second keeps the clock predicate, not the timeout, as what ends the run.
    runUntil ([end] { return nowMs() >= end; }, milliseconds + 1000);
}

//==============================================================================
HostWindow::HostWindow (int width, int height)
{
    // A null display name makes XCB use the DISPLAY environment variable. On error the window
    // stays 0, so isValid is false.
    conn = xcb_connect (nullptr, nullptr);

    if (xcb_connection_has_error (conn))
        return;

    // Uses the first screen's root, visual and black pixel.
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (conn)).data;
    const auto candidate = xcb_generate_id (conn);
    // Values must follow the mask's bit order: the background pixel comes before the event mask.
    // Structure-notify events make map and resize events queue on this connection.
    const uint32_t values[] = { screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    // Width and height are clamped to at least 1 because X refuses windows of zero size.
    const auto cookie = xcb_create_window_checked (conn, XCB_COPY_FROM_PARENT, candidate, screen->root, 0, 0,
                                                   (uint16_t) std::max (1, width), (uint16_t) std::max (1, height), 0,
                                                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                                   XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    // A checked request reports failure here, and window is set only when creation succeeded.
    if (auto* error = xcb_request_check (conn, cookie))
    {
        std::free (error);
        return;
    }

    window = candidate;
    xcb_map_window (conn, window);
    // After the round trip the server has processed creation and mapping before anything embeds
    // into the window.
    sync (conn);
}

HostWindow::~HostWindow()
{
    if (conn == nullptr)
        return;

    if (window != 0)
        xcb_destroy_window (conn, window);

    // The round trip lets the destroy request reach the server before the connection closes.
    sync (conn);
    xcb_disconnect (conn);
}

void HostWindow::destroy()
{
    if (window != 0)
        xcb_destroy_window (conn, window);

    // Reset so isValid turns false and the destructor does not destroy the window again.
    window = 0;
    sync (conn);
}

void HostWindow::setSize (int width, int height)
{
    const uint32_t values[] = { (uint32_t) std::max (1, width), (uint32_t) std::max (1, height) };
    xcb_configure_window (conn, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // Only flushed: requests are handled in order, so a later size() query already sees the new
    // size.
    xcb_flush (conn);
}

void HostWindow::raise() const
{
    const uint32_t values[] = { XCB_STACK_MODE_ABOVE };
    xcb_configure_window (conn, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    sync (conn);
}

std::pair<int, int> HostWindow::size() const
{
    // Returns 0, 0 when the geometry cannot be read, for example once the window is destroyed.
    auto* reply = xcb_get_geometry_reply (conn, xcb_get_geometry (conn, window), nullptr);

    if (reply == nullptr)
        return { 0, 0 };

    const std::pair<int, int> result { reply->width, reply->height };
    std::free (reply);
    return result;
}

void HostWindow::drainEvents()
{
    // Each resize or map queues a structure-notify event here; dropping them unread keeps the
    // queue from growing.
    while (auto* event = xcb_poll_for_event (conn))
        std::free (event);
}

xcb_window_t HostWindow::findBelow (xcb_window_t parent, const std::function<bool (xcb_window_t)>& matches) const
{
    // Returns 0 when the tree cannot be read or no window matches.
    auto* tree = xcb_query_tree_reply (conn, xcb_query_tree (conn, parent), nullptr);

    if (tree == nullptr)
        return 0;

    // Children are copied before the reply is freed, in the server's bottom-to-top stacking order.
    std::vector<xcb_window_t> children (xcb_query_tree_children (tree), xcb_query_tree_children (tree) + xcb_query_tree_children_length (tree));
    std::free (tree);

    // Every direct child is tested before any deeper window, then each child's subtree is searched
    // in turn.
    for (auto child : children)
        if (matches (child))
            return child;

    for (auto child : children)
        if (auto found = findBelow (child, matches))
            return found;

    return 0;
}

bool HostWindow::isNamed (xcb_window_t candidate, const std::string& name) const
{
    // The length is in 32-bit units, so at most 1024 bytes of the name are read; longer names are
    // cut and cannot match.
    auto* reply = xcb_get_property_reply (conn, xcb_get_property (conn, 0, candidate, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);

    if (reply == nullptr)
        return false;

    const std::string value ((const char*) xcb_get_property_value (reply), (size_t) xcb_get_property_value_length (reply));
    std::free (reply);
    // An exact byte comparison with no terminating zero; a window with no name reads as empty.
    return value == name;
}

xcb_window_t HostWindow::findChildNamed (const std::string& name) const
{
    // The search starts below the host window, so the window itself never matches.
    return findBelow (window, [this, &name] (xcb_window_t w) { return isNamed (w, name); });
}

xcb_window_t HostWindow::findAnywhereNamed (const std::string& name) const
{
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (conn)).data;
    // Starts at the root, so windows of every client on the screen are searched.
    return findBelow (screen->root, [this, &name] (xcb_window_t w) { return isNamed (w, name); });
}

std::array<int, 4> HostWindow::rootBounds (xcb_window_t target) const
{
    auto* reply = xcb_get_geometry_reply (conn, xcb_get_geometry (conn, target), nullptr);

    if (reply == nullptr)
        return {};

    // The position comes from translating the window's origin; the size excludes the border.
    const auto [x, y] = toRoot (target, 0, 0);
    const std::array<int, 4> result { x, y, reply->width, reply->height };
    std::free (reply);
    return result;
}

xcb_window_t HostWindow::findChildOfSize (int width, int height) const
{
    // Each candidate costs one geometry round trip, and a window whose geometry cannot be read
    // does not match.
    return findBelow (window, [this, width, height] (xcb_window_t w)
    {
        auto* reply = xcb_get_geometry_reply (conn, xcb_get_geometry (conn, w), nullptr);

        if (reply == nullptr)
            return false;

        const auto matches = reply->width == width && reply->height == height;
        std::free (reply);
        return matches;
    });
}

int64_t HostWindow::pixelOf (xcb_window_t target, int x, int y) const
{
    // A 1×1 image over all planes. The reply is null if the server refuses, for example when the
    // window is not viewable.
    auto* reply = xcb_get_image_reply (conn, xcb_get_image (conn, XCB_IMAGE_FORMAT_Z_PIXMAP, target, (int16_t) x, (int16_t) y, 1, 1, ~0u),
                                       nullptr);

    if (reply == nullptr)
        return -1;

    int64_t pixel = -1;

    // At depth 24 one pixel takes 4 bytes; a shorter reply leaves -1, and the top byte is masked
    // off.
    if (xcb_get_image_data_length (reply) >= 4)
    {
        uint32_t value = 0;
        std::memcpy (&value, xcb_get_image_data (reply), 4);
        pixel = value & 0xFFFFFF;
    }

    std::free (reply);
    return pixel;
}

std::vector<uint32_t> HostWindow::pixelsOf (xcb_window_t target, int x, int y, int width, int height) const
{
    auto* reply = xcb_get_image_reply (conn, xcb_get_image (conn, XCB_IMAGE_FORMAT_Z_PIXMAP, target, (int16_t) x, (int16_t) y,
                                                            (uint16_t) width, (uint16_t) height, ~0u),
                                       nullptr);

    if (reply == nullptr)
        return {};

    std::vector<uint32_t> pixels;

    // 32 bits a pixel at depth 24, rows without padding.
    if (xcb_get_image_data_length (reply) == width * height * 4)
    {
        // For example, a 10×2 area must return 80 bytes and gives 20 pixels; any other length
        // gives an empty vector.
        pixels.resize ((size_t) (width * height));
        std::memcpy (pixels.data(), xcb_get_image_data (reply), pixels.size() * 4);

        for (auto& pixel : pixels)
            pixel &= 0xFFFFFF;
    }

    std::free (reply);
    return pixels;
}

std::pair<int, int> HostWindow::toRoot (xcb_window_t target, int x, int y) const
{
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (conn)).data;
    auto* reply = xcb_translate_coordinates_reply (conn, xcb_translate_coordinates (conn, target, screen->root, (int16_t) x, (int16_t) y),
                                                   nullptr);

    // Returns -1, -1 when translation fails.
    if (reply == nullptr)
        return { -1, -1 };

    const std::pair<int, int> result { reply->dst_x, reply->dst_y };
    std::free (reply);
    return result;
}

void HostWindow::click (int rootX, int rootY) const
{
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (conn)).data;
    // Moves the pointer to absolute root coordinates, then presses and releases button 1 where it
    // now is. The round trip makes the server take all three before returning.
    xcb_test_fake_input (conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t) rootX, (int16_t) rootY, 0);
    xcb_test_fake_input (conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input (conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync (conn);
}

void HostWindow::pressKey (uint32_t keysym) const
{
    const auto* setup = xcb_get_setup (conn);
    const auto first = setup->min_keycode;
    // Fetches the whole keymap, from the lowest keycode to the highest.
    const auto count = (uint8_t) (setup->max_keycode - first + 1);
    auto* mapping = xcb_get_keyboard_mapping_reply (conn, xcb_get_keyboard_mapping (conn, first, count), nullptr);

    if (mapping == nullptr)
        return;

    const auto* keysyms = xcb_get_keyboard_mapping_keysyms (mapping);
    const auto perCode = mapping->keysyms_per_keycode;
    uint8_t keycode = 0;

    // The first match in any column wins, and i / perCode turns the index into a keycode. For
    // example, first 8, perCode 7, match at i 20: keycode 10. No modifier is pressed.
    for (int i = 0; i < count * perCode && keycode == 0; ++i)
        if (keysyms[i] == keysym)
            keycode = (uint8_t) (first + i / perCode);

    std::free (mapping);

    // A keysym absent from the map sends nothing.
    if (keycode == 0)
        return;

    xcb_test_fake_input (conn, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input (conn, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync (conn);
}

//==============================================================================
Module::Module (const std::string& bundlePath)
{
    auto name = bundlePath;

    // Trailing slashes are dropped so the last path component is the bundle's name.
    while (! name.empty() && name.back() == '/')
        name.pop_back();

    name = name.substr (name.find_last_of ('/') + 1);
    // The last five characters are removed without being checked. For example, /p/Foo.vst3 gives
    // Foo and /p/Foo.vst3/Contents/x86_64-linux/Foo.so.
    name = name.substr (0, name.size() - std::strlen (".vst3"));
    const auto library = bundlePath + "/Contents/x86_64-linux/" + name + ".so";

    // Kept mapped to the end: a fixture that both the test's framework and the module's hosting
    // load has one factory, which holds the module's host context until the process ends.
    handle = ::dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);

    if (handle == nullptr)
    {
        // The loader's message is kept for error().
        loadError = ::dlerror();
        return;
    }

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (PLUGIN_API*) ();
    auto entry = reinterpret_cast<EntryFunction> (::dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction> (::dlsym (handle, "GetPluginFactory"));

    // ModuleEntry receives the library handle; a false result fails the load like a missing
    // symbol.
    if (entry == nullptr || getFactory == nullptr || ! entry (handle))
    {
        loadError = "no entry points in " + library;
        return;
    }

    // The factory is taken only after a successful ModuleEntry.
    pluginFactory = getFactory();
}

Module::~Module()
{
    // The factory is released before ModuleExit.
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (handle != nullptr)
    {
        using ExitFunction = bool (*)();

        // ModuleExit runs only when a factory was taken, which means ModuleEntry succeeded. With
        // RTLD_NODELETE, dlclose leaves the library mapped.
        if (pluginFactory != nullptr)
            if (auto exit = reinterpret_cast<ExitFunction> (::dlsym (handle, "ModuleExit")))
                exit();

        ::dlclose (handle);
    }
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char16_t text[] = u"Vellmox Raw Host";
    // The text is copied with its terminating zero, well within the 128-unit buffer.
    std::memcpy (name, text, sizeof (text));
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID iid, void** obj)
{
    return answer (this, iid, Vst::IHostApplication_iid, obj);
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID iid, void** obj)
{
    return answer (this, iid, Vst::IComponentHandler_iid, obj);
}

//==============================================================================
Effect::Effect (Module& module, HostApplication& host, ComponentHandler& handler)
{
    auto* factory = module.factory();

    // With no factory the effect stays invalid.
    if (factory == nullptr)
        return;

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};

        // Only the first class in the audio-effect category is used; the loop stops there even
        // when creating it fails.
        if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        if (factory->createInstance (info.cid, Vst::IComponent_iid, (void**) &component) != kResultOk)
            component = nullptr;

        break;
    }

    // The component is initialized with the host application as its context.
    if (component == nullptr || component->initialize (&host) != kResultOk)
        return;

    // A component that is also its own controller: the controller comes from the same object, and
    // is neither initialized nor terminated separately.
    if (component->queryInterface (Vst::IEditController_iid, (void**) &controller) == kResultOk && controller != nullptr)
    {
        controllerIsComponent = true;
    }
    else
    {
        // A separate controller: its class id comes from the component, it is made by the same
        // factory and initialized with the same host.
        TUID controllerId {};
        controller = nullptr;

        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController_iid, (void**) &controller) != kResultOk
            || controller == nullptr || controller->initialize (&host) != kResultOk)
            return;
    }

    // Edits from the controller go to the handler, whose methods all accept them.
    controller->setComponentHandler (&handler);

    if (! controllerIsComponent)
    {
        // Connection points are asked for only when there are two objects. They are linked in both
        // directions, so messages travel either way.
        component->queryInterface (Vst::IConnectionPoint_iid, (void**) &componentConnection);
        controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerConnection);

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }
}

Effect::~Effect()
{
    // Teardown mirrors setup: unlink, drop the connection points, clear the handler, then the
    // controller before the component.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (componentConnection != nullptr)
        componentConnection->release();

    if (controllerConnection != nullptr)
        controllerConnection->release();

    if (controller != nullptr)
    {
        controller->setComponentHandler (nullptr);

        if (! controllerIsComponent)
            controller->terminate();

        controller->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

bool Effect::setState (const void* data, size_t size)
{
    // Requires isValid; the component's refusal is the only failure reported.
    MemoryStream stream (data, size);

    if (component->setState (&stream) != kResultOk)
        return false;

    // A fresh stream starts the controller at byte 0 with the same bytes; its result is ignored.
    MemoryStream again (data, size);
    controller->setComponentState (&again);
    return true;
}

//==============================================================================
ViewWindow::ViewWindow (IPlugView* v, PollRunLoop& loop) : view (v), runLoop (loop)
{
    if (view == nullptr)
        return;

    ViewRect rect;
    view->getSize (&rect);
    // The request and window sizes both start at the view's first size, at least 1×1.
    requestWidth = windowWidth = std::max (1, rect.getWidth());
    requestHeight = windowHeight = std::max (1, rect.getHeight());
    // Decided once here; later canResize answers do not change the window's resizing policy.
    resizableWindow = view->canResize() == kResultTrue;
    hostWindow = std::make_unique<HostWindow> (windowWidth, windowHeight);

    if (! hostWindow->isValid())
        return;

    // The frame is set before attached, so resize requests made while attaching reach this object.
    view->setFrame (this);

    // Only X11 embedding is offered; otherwise the view stays unattached.
    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return;

    // The X window id is passed as a pointer-sized integer.
    attached = view->attached ((void*) (uintptr_t) hostWindow->id(), kPlatformTypeX11EmbedWindowID) == kResultOk;
}

ViewWindow::~ViewWindow()
{
    if (view == nullptr)
        return;

    // removed is called only after a successful attach.
    if (attached)
        view->removed();

    view->setFrame (nullptr);
    view->release();
    // The host window goes last, after the view has let go of it.
    hostWindow.reset();
}

std::pair<int, int> ViewWindow::viewSize() const
{
    ViewRect rect;

    // Returns 0, 0 when the view cannot report a size.
    if (view->getSize (&rect) != kResultOk)
        return { 0, 0 };

    return { rect.getWidth(), rect.getHeight() };
}

void ViewWindow::setWindowSize (int width, int height)
{
    // The stored size changes first, and the X window follows from it.
    windowWidth = width;
    windowHeight = height;
    hostWindow->setSize (width, height);
}

void ViewWindow::hostTurn()
{
    // Events are drained on every turn, even when no layout is pending.
    hostWindow->drainEvents();

    if (! layoutPending || ! attached)
        return;

    // The flag is cleared before resizing. For example, with the window at 400×300 and a request
    // of 500×200, a resizable window becomes 500×300 and a fixed one becomes 500×200.
    layoutPending = false;

    if (resizableWindow)
        setWindowSize (std::max (windowWidth, requestWidth), std::max (windowHeight, requestHeight));
    else
        setWindowSize (requestWidth, requestHeight);
}

tresult PLUGIN_API ViewWindow::resizeView (IPlugView* incoming, ViewRect* newSize)
{
    // Requests from any other view are refused.
    if (incoming != view || newSize == nullptr)
        return kInvalidArgument;

    // A resizable view is given the window's current size, whatever it asked for. For example,
    // window 400×300, request 800×600: onSize receives 400×300.
    if (view->canResize() == kResultTrue)
    {
        ViewRect allocation (0, 0, windowWidth, windowHeight);
        view->onSize (&allocation);
        return kResultTrue;
    }

    // The request is clamped to at least 1×1 and confirmed at once, and the window follows on the
    // next host turn. If several requests come before that turn, the last one wins.
    requestWidth = std::max (1, newSize->getWidth());
    requestHeight = std::max (1, newSize->getHeight());
    ViewRect confirmed (0, 0, requestWidth, requestHeight);
    view->onSize (&confirmed);
    layoutPending = true;
    return kResultTrue;
}

tresult PLUGIN_API ViewWindow::queryInterface (const TUID iid, void** obj)
{
    // The plugin finds the run loop through its frame, so that interface is answered with the run
    // loop rather than this object.
    if (sameId (iid, Linux::IRunLoop_iid))
    {
        *obj = &runLoop;
        return kResultOk;
    }

    return answer (this, iid, IPlugFrame_iid, obj);
}

//==============================================================================
MemoryStream::MemoryStream (const void* data, size_t size) : bytes ((const char*) data, (const char*) data + size) {}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Never negative, and a negative numBytes reads nothing. For example, 10 bytes at position 8
    // with 5 asked gives 2.
    const auto available = std::max ((int64) 0, (int64) bytes.size() - position);
    const auto count = (int32) std::min ((int64) std::max (0, numBytes), available);

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, (size_t) count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;

    // Succeeds even at the end; the caller learns what was read from numBytesRead.
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    // The stream is read-only: writes report 0 bytes and kResultFalse.
    return kResultFalse;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end. For example, with 10 bytes, −3 from
    // the end gives 7, and the result is clamped to 0…10.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
    position = std::clamp (base + pos, (int64) 0, (int64) bytes.size());

    if (result != nullptr)
        *result = position;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos != nullptr)
        *pos = position;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** obj)
{
    return answer (this, iid, IBStream_iid, obj);
}
} // namespace vellmox::rawhost
