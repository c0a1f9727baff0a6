// Shared main of every test program: a fresh folder for the run's files (the framework's
// application-data folder lives below it, so no test touches the real one), the framework
// initialised on the main thread, which is then the message thread, and the platform's own
// checks of the run (tests/common/TestPlatform.h).
#include "tests/common/TestPlatform.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    namespace platform = vellmox::test::platform;
    platform::startRun();

    const auto home = platform::makeRunHome();

    if (home.empty())
        return 2;

    testing::InitGoogleTest (&argc, argv);
    platform::beforeFramework();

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
        std::filesystem::remove_all (home, ignored);
    }

    return platform::finishRun (result);
}
