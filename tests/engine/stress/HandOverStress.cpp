// An audio thread processing, a host thread saving, restoring and re-activating, and the message
// thread loading, mutating, opening editors and unloading, all at once. Run under
// ThreadSanitizer, any unguarded access to the hosted instance is reported.
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace vellmox::test;

namespace
{
// Reads the run length from VELLMOX_STRESS_SECONDS; text that atoi reads as zero or less becomes 1
// second, and without the variable the test runs 3 seconds.
int stressSeconds()
{
    if (auto* text = std::getenv ("VELLMOX_STRESS_SECONDS"))
        return juce::jmax (1, std::atoi (text));

    return 3;
}
} // namespace

TEST (HandOver, AudioHostAndMessageThreadsShareTheSlotSafely)
{
    constexpr int blockSize = 256;
    VellmoxProcessor processor;
    processor.prepareToPlay (44100.0, blockSize);

    const auto effect = describeUserFixture ("VxTestEffect");
    const auto quad = describeUserFixture ("VxQuad");
    juce::String error;
    // The slot is loaded and the description and flag are set by hand, so the states saved below
    // carry a hosted plug-in.
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (effect, error)) << error;
    processor.hostedDescription = effect;
    processor.hasHostedPlugin = true;

    juce::MemoryBlock withEffect;
    processor.getStateInformation (withEffect);
    // The second state is saved with the same loaded instance, only the description swapped, so
    // restoring it switches the hosted plug-in to VxQuad.
    processor.hostedDescription = quad;
    juce::MemoryBlock withQuad;
    processor.getStateInformation (withQuad);

    // A host never processes while it activates: the audio thread holds this around each block.
    std::mutex activation;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, saves { 0 }, reactivations { 0 };
    // Counts the audio and host threads still inside their loops; the main thread keeps the
    // message loop turning until it reaches zero.
    std::atomic<int> running { 2 };

    std::thread audio ([&]
    {
        auto buffer = makeSignal (2, blockSize, 1.2f);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            {
                const std::lock_guard<std::mutex> lock (activation);
                midi.clear();
                processor.processBlock (buffer, midi);
                // Every block is checked under the lock, so a reactivation or restore racing with
                // it shows up as a sample above 1.0 in channel 0.
                EXPECT_LE (buffer.getMagnitude (0, blockSize), 1.0f);
            }

            blocks.fetch_add (1);
            std::this_thread::yield();
        }

        running.fetch_sub (1);
    });

    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            EXPECT_GT (state.getSize(), 8u);
            saves.fetch_add (1);

            // Reactivates on i = 3, 10, 17, …; parity picks the rate, so i = 3 prepares at 44100
            // and i = 10 at 48000, the rate changing each time.
            if (i % 7 == 3)
            {
                const std::lock_guard<std::mutex> lock (activation);
                processor.releaseResources();
                processor.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, blockSize);
                reactivations.fetch_add (1);
            }

            // Restores on i = 5, 16, 27, …: odd i (5) takes withQuad, even i (16) withEffect, so
            // each restore replaces the hosted plug-in with a different one.
            if (i % 11 == 5)
            {
                const auto& block = i % 2 == 0 ? withEffect : withQuad;
                processor.setStateInformation (block.getData(), (int) block.getSize());
            }

            std::this_thread::yield();
        }

        running.fetch_sub (1);
    });

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (1000 * stressSeconds());
    int loads = 0;

    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        // Five steps in turn on the message thread; step 4 alternates too, so i = 4 loads VxQuad
        // and i = 9 VxTestEffect.
        switch (i % 5)
        {
            case 0:
                processor.setStateInformation (withEffect.getData(), (int) withEffect.getSize());
                ++loads;
                break;
            case 1:
                processor.mutationEngine.mutate (processor.pluginSlot.instance.get());
                break;
            case 2:
                processor.pluginSlot.createEditor().reset();
                break;
            case 3:
                processor.pluginSlot.unload();
                break;
            default:
                ASSERT_TRUE (processor.pluginSlot.loadFromDescription (i % 2 == 0 ? quad : effect, error)) << error;
                ++loads;
                break;
        }

        // Lets messages posted by the other threads run, so calls that wait on the message thread
        // can finish.
        runMessageLoopFor (1);
    }

    stop.store (true);

    // The host thread may be waiting for the message thread: keep it turning until both are out.
    while (running.load() > 0)
        runMessageLoopFor (1);

    audio.join();
    host.join();
    // Runs messages still queued after both joins before the counters and state are checked.
    runMessageLoopFor (20);

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (reactivations.load(), 0);
    EXPECT_GT (loads, 0);

    // Still whole: a save and a restore round-trip.
    juce::MemoryBlock finalState;
    processor.getStateInformation (finalState);
    // A fresh processor must restore the final state to the same loaded or unloaded result.
    VellmoxProcessor restored;
    restored.setStateInformation (finalState.getData(), (int) finalState.getSize());
    EXPECT_EQ (restored.hasHostedPlugin, processor.hasHostedPlugin);
}
