// Shared main of every test program: a fresh temporary HOME (the framework's application-data
// folder lives below it, so no test touches the real one) and the framework initialised on the
// main thread, which is then the message thread.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>

int main (int argc, char** argv)
{
    std::string homeTemplate = "/tmp/vellmox-test-home-XXXXXX";

    if (::mkdtemp (homeTemplate.data()) == nullptr)
        return 2;

    ::setenv ("HOME", homeTemplate.c_str(), 1);
    ::setenv ("TMPDIR", homeTemplate.c_str(), 1);

    testing::InitGoogleTest (&argc, argv);

    // The framework loads the X11 libraries at run time, and so does every hosted module built
    // with it, unloading them again when it shuts down. Keep them mapped to the end: what they
    // hold for the process's lifetime then stays reachable instead of reading as a leak.
    for (auto* library : { "libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                           "libXcursor.so.1", "libXrender.so.1" })
        ::dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    // Byte by byte: some tests leave names that are not UTF-8, which the framework's own
    // listing cannot take.
    if (std::getenv ("VELLMOX_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (homeTemplate, ignored);
    }

    return result;
}
