// Shared main of the benchmark program: a temporary HOME (nothing touches the real
// application-data folder) and the framework initialised on the main thread.
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    std::string homeTemplate = "/tmp/vellmox-bench-home-XXXXXX";

    if (::mkdtemp (homeTemplate.data()) == nullptr)
        return 2;

    ::setenv ("HOME", homeTemplate.c_str(), 1);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    juce::File (homeTemplate).deleteRecursively();
    return 0;
}
