// The test main's Linux half: a fresh temporary HOME, and any X error at all failing the run.
#include "tests/common/TestPlatform.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

// The sanitizers' symbolised stack, where the build has them.
extern "C" void __sanitizer_print_stack_trace() __attribute__ ((weak));

// The leak check at exit reads, on every live thread, the thread-local blocks of modules loaded
// at run time. GCC 12's runtime takes the extent of a block that starts 16 bytes past a page
// boundary from the 16 bytes in front of it, where an old C library kept a header; under
// AddressSanitizer those bytes are the allocator's chunk header, so it reads from an address
// that is really an allocation's stack number, and its tracer dies with signal 11. Such blocks
// are not read at all: no hosted module keeps pointers in thread-local data.
extern "C" __attribute__ ((visibility ("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace
{
// The server's extensions by major opcode, read before any test runs: the error handler itself
// sends no requests. Opcodes belong to the server, so they hold for every connection.
std::map<int, std::string> extensionNames;

void readExtensionNames()
{
    auto* c = xcb_connect (nullptr, nullptr);

    if (xcb_connection_has_error (c) == 0)
    {
        if (auto* list = xcb_list_extensions_reply (c, xcb_list_extensions (c), nullptr))
        {
            for (auto names = xcb_list_extensions_names_iterator (list); names.rem > 0; xcb_str_next (&names))
            {
                const std::string name (xcb_str_name (names.data), (size_t) xcb_str_name_length (names.data));

                if (auto* ext = xcb_query_extension_reply (c, xcb_query_extension (c, (uint16_t) name.size(), name.data()), nullptr))
                {
                    if (ext->present)
                        extensionNames[ext->major_opcode] = name;

                    std::free (ext);
                }
            }

            std::free (list);
        }
    }

    xcb_disconnect (c);
}

// "X_QueryTree", or "XInputExtension.46 (X_XIQueryDevice)" for an extension's request.
std::string requestName (Display* display, int major, int minor)
{
    std::string key = std::to_string (major);

    if (major >= 128)
    {
        const auto ext = extensionNames.find (major);
        key = (ext != extensionNames.end() ? ext->second : "extension " + key) + "." + std::to_string (minor);
    }

    char name[128] = {};
    XGetErrorDatabaseText (display, "XRequest", key.c_str(), "", name, sizeof (name));

    if (major < 128)
        return name[0] != 0 ? name : "request " + key;

    return name[0] != 0 ? key + " (" + name + ")" : key;
}

std::atomic<int> xErrors { 0 };
std::atomic<bool> mainHasEnded { false };

// Xlib's handler is process-wide: the framework and every hosted module load this same
// libX11, so it sees the errors of their connections too. The tests' own requests go through
// XCB and return their errors to the caller; whatever reaches this handler fails the run.
int failOnXError (Display* display, XErrorEvent* event)
{
    char codeText[128] = {};
    XGetErrorText (display, event->error_code, codeText, sizeof (codeText));
    char report[512];
    std::snprintf (report, sizeof (report), "%s (error code %d) in request %s (major %d, minor %d), resource 0x%lx, serial %lu",
                   codeText, (int) event->error_code, requestName (display, event->request_code, event->minor_code).c_str(),
                   (int) event->request_code, (int) event->minor_code, event->resourceid, event->serial);
    ++xErrors;
    std::fprintf (stderr, "\n*** X ERROR on connection %p: %s\n", (void*) display, report);

    // A request that waits for its reply reports its error here, inside the call that made it.
    if (__sanitizer_print_stack_trace != nullptr)
    {
        __sanitizer_print_stack_trace();
    }
    else
    {
        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
    }

    std::fflush (stderr);

    if (mainHasEnded)
        std::_Exit (3);

    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        ADD_FAILURE() << "X error: " << report;
    else
        std::fprintf (stderr, "*** (outside any test: the program fails at its end)\n");

    return 0;
}
} // namespace

namespace vellmox::test::platform
{
void startRun()
{
    XSetErrorHandler (failOnXError);
    readExtensionNames();
}

std::filesystem::path makeRunHome()
{
    std::string homeTemplate = "/tmp/vellmox-test-home-XXXXXX";

    if (::mkdtemp (homeTemplate.data()) == nullptr)
        return {};

    ::setenv ("HOME", homeTemplate.c_str(), 1);
    ::setenv ("TMPDIR", homeTemplate.c_str(), 1);
    return homeTemplate;
}

void beforeFramework()
{
    // The framework loads the X11 libraries at run time, and so does every hosted module built
    // with it, unloading them again when it shuts down. Keep them mapped to the end: what they
    // hold for the process's lifetime then stays reachable instead of reading as a leak.
    for (auto* library : { "libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                           "libXcursor.so.1", "libXrender.so.1" })
        ::dlopen (library, RTLD_LAZY | RTLD_NODELETE);
}

int finishRun (int result)
{
    if (xErrors > 0)
    {
        std::fprintf (stderr, "\n*** %d X error(s) during the run: it fails\n", xErrors.load());
        result = 1;
    }

    mainHasEnded = true;
    return result;
}

void setEnvironment (const char* name, const char* utf8Value)
{
    ::setenv (name, utf8Value, 1);
}

void unsetEnvironment (const char* name)
{
    ::unsetenv (name);
}
} // namespace vellmox::test::platform
