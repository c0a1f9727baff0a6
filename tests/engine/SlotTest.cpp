#include "engine/HostedPluginSlot.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/OutsidePlugins.h"
#include "tests/common/StandardErrorCapture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using namespace vellmox::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;

struct SlotFixture : ::testing::Test
{
    SlotFixture()
    {
        slot.onLatencyChanged = [this] (int samples) { reportedLatency.push_back (samples); };
        slot.prepare (rate, block);
    }

    ~SlotFixture() override { slot.release(); }

    void load (const juce::String& fixture)
    {
        juce::String error;
        ASSERT_TRUE (slot.loadFromDescription (describeFixture (fixture), error)) << error;
    }

    juce::AudioBuffer<float> process (juce::AudioBuffer<float> buffer)
    {
        juce::MidiBuffer midi;
        slot.process (buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> halved (juce::AudioBuffer<float> buffer, int channels)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.applyGain (ch, 0, buffer.getNumSamples(), 0.5f);

        return buffer;
    }

    HostedPluginSlot slot;
    ReferenceLimiter reference { rate, block };
    std::vector<int> reportedLatency;
};
} // namespace

TEST_F (SlotFixture, WithNothingHostedTheBlockOnlyPassesTheLimiter)
{
    const auto input = makeSignal (2, block, 1.6f);
    const auto out = process (input);
    EXPECT_EQ (maxDifference (out, reference.run (input), 2), 0.0f);
    EXPECT_LE (out.getMagnitude (0, block), 1.0f);
}

// Each fixture's channel layout against a stereo host block: the plug-in's outputs 1 and 2 come
// back, its further inputs stay silent, whether it runs in place or through the scratch buffer.
struct ChannelCase
{
    const char* fixture;
    int requiredChannels;
    int channelsItSees;
    int channelsHalved;
};

class SlotChannels : public SlotFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P (SlotChannels, HostChannelsReachThePluginAndReturn)
{
    const auto& c = GetParam();
    load (c.fixture);
    EXPECT_EQ (slot.requiredChannels, c.requiredChannels);
    EXPECT_GE (slot.scratchBuffer.getNumChannels(), juce::jmax (2, c.requiredChannels));

    const auto input = makeSignal (2, block);
    const auto out = process (input);
    EXPECT_LT (maxDifference (out, reference.run (halved (input, c.channelsHalved)), c.channelsHalved), 1.0e-6f);

    auto diag = fixtureDiagnostics (*slot.instance);
    ASSERT_NE (diag, nullptr);
    EXPECT_EQ (diag->getIntAttribute ("channels"), c.channelsItSees);
    EXPECT_GT (diag->getDoubleAttribute ("peak0"), 0.1);

    for (int ch = 2; ch < c.channelsItSees; ++ch)
        EXPECT_EQ (diag->getDoubleAttribute ("peak" + juce::String (ch)), 0.0) << "input " << ch;
}

INSTANTIATE_TEST_SUITE_P (Layouts, SlotChannels, ::testing::Values (
    ChannelCase { "VxTestEffect", 2, 2, 2 },
    ChannelCase { "VxQuad", 4, 4, 2 },
    ChannelCase { "VxWide", 6, 6, 2 },
    ChannelCase { "VxMono", 1, 1, 1 }));

TEST_F (SlotFixture, ABlockThePluginThrowsInComesOutSilentAndTheNextIsNormal)
{
    load ("VxThrower");
    auto* throwSwitch = findParameter (*slot.instance, "Throw");
    ASSERT_NE (throwSwitch, nullptr);

    throwSwitch->setValue (1.0f);
    const auto silenced = process (makeSignal (2, block));
    EXPECT_EQ (silenced.getMagnitude (0, block), 0.0f);

    throwSwitch->setValue (0.0f);
    const auto input = makeSignal (2, block);
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    reference.run (silence); // the reference also saw one silent block
    EXPECT_LT (maxDifference (process (input), reference.run (halved (input, 2)), 2), 1.0e-6f);
}

// A host block longer than the prepared size would overrun the plug-in's own buffers (and the
// scratch buffer): such a block is silenced, in place or not, and the next normal one is fine.
TEST_F (SlotFixture, ABlockLongerThanPreparedIsSilenced)
{
    for (auto* fixture : { "VxQuad", "VxTestEffect" })
    {
        load (fixture);
        EXPECT_EQ (process (makeSignal (2, block * 2)).getMagnitude (0, block * 2), 0.0f) << fixture;
        EXPECT_GT (process (makeSignal (2, block)).getMagnitude (0, block), 0.1f) << fixture;
    }
}

TEST_F (SlotFixture, ReactivationPublishesThePluginAgain)
{
    load ("VxTestEffect");
    slot.release();

    // A fresh limiter ramps its make-up gain in over the first millisecond; a reset one does not.
    constexpr int settled = 100;
    const auto input = makeSignal (2, block);
    ReferenceLimiter dry (rate, block);
    EXPECT_LT (maxDifference (process (input), dry.run (input), 2, settled), 1.0e-6f) << "withdrawn: dry";

    slot.prepare (rate, block);
    ReferenceLimiter wet (rate, block);
    EXPECT_LT (maxDifference (process (input), wet.run (halved (input, 2)), 2, settled), 1.0e-6f);
}

TEST_F (SlotFixture, SuspendedInstanceLetsAudioPassDry)
{
    load ("VxTestEffect");
    slot.suspendAudio();
    const auto input = makeSignal (2, block);
    EXPECT_EQ (maxDifference (process (input), reference.run (input), 2), 0.0f);
    slot.resumeAudio();
    EXPECT_NE (slot.activeInstance.load(), nullptr);
}

TEST_F (SlotFixture, UnloadQueuesPanicForTheNextBlockEvenAfterAnEmptyBlock)
{
    load ("VxTestEffect");
    slot.unload();
    EXPECT_EQ (slot.instance, nullptr);
    EXPECT_EQ (slot.requiredChannels, 0);
    EXPECT_EQ (reportedLatency.back(), 0);

    // A host block of no samples must not consume (or divide by) the queue.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer emptyMidi;
    slot.process (empty, emptyMidi);
    EXPECT_EQ (emptyMidi.getNumEvents(), 0);

    // Even after a pause, the 32 panic messages arrive with the next block.
    juce::Thread::sleep (30);
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    juce::MidiBuffer midi;
    slot.process (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 32);

    int notesOff = 0, soundOff = 0;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        notesOff += message.isAllNotesOff() ? 1 : 0;
        soundOff += message.isAllSoundOff() ? 1 : 0;
    }
    EXPECT_EQ (notesOff, 16);
    EXPECT_EQ (soundOff, 16);
}

TEST_F (SlotFixture, UnloadWithNothingHostedQueuesNothingButReportsNoLatency)
{
    slot.unload();
    ASSERT_FALSE (reportedLatency.empty());
    EXPECT_EQ (reportedLatency.back(), 0);

    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    juce::MidiBuffer midi;
    slot.process (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 0);
}

TEST_F (SlotFixture, PanicOfTheOldPluginReachesTheNewOneWhileTheHostKeepsProcessing)
{
    load ("VxTestEffect");

    // The host's audio thread goes on during the load: the blocks it processes while nothing is
    // published must not take the panic meant for the new plug-in.
    std::atomic<bool> running { true };
    std::thread audio ([this, &running]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        while (running.load())
        {
            buffer.clear();
            midi.clear();
            slot.process (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    load ("VxSynth"); // its client turns MIDI controllers into events again
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    running = false;
    audio.join();

    auto diag = fixtureDiagnostics (*slot.instance);
    ASSERT_NE (diag, nullptr);
    EXPECT_GT (diag->getIntAttribute ("midi"), 0);
}

TEST (Slot, HostedPluginSeesNoneOfTheHostsTransport)
{
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setIsPlaying (true);
            return info;
        }
    } transport;

    VellmoxProcessor processor;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (44100.0, 256);
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;

    auto buffer = makeSignal (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    auto diag = fixtureDiagnostics (*processor.pluginSlot.instance);
    ASSERT_NE (diag, nullptr);
    EXPECT_GT (diag->getIntAttribute ("blocks"), 0);
    EXPECT_EQ (diag->getDoubleAttribute ("tempo"), 0.0);
}

TEST_F (SlotFixture, FailedLoadLeavesTheSlotEmpty)
{
    load ("VxTestEffect");
    auto missing = describeFixture ("VxTestEffect");
    missing.fileOrIdentifier = fixtureBundle ("NotThere").getFullPathName();

    juce::String error;
    EXPECT_FALSE (slot.loadFromDescription (missing, error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (slot.instance, nullptr);
    EXPECT_EQ (slot.activeInstance.load(), nullptr);
    EXPECT_EQ (reportedLatency.back(), 0);
}

TEST_F (SlotFixture, EditorIsThePluginsOwnOrAGenericOne)
{
    EXPECT_EQ (slot.createEditor(), nullptr);

    load ("VxTestEffect");
    auto own = slot.createEditor();
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (own.get()), nullptr);
    EXPECT_NE (slot.activeInstance.load(), nullptr);
    own.reset();

    load ("VxNoEditor");
    auto generic = slot.createEditor();
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.get()), nullptr);
}

// Embedding asks the hosted plug-in for one view only.
TEST_F (SlotFixture, AnEditorCreatesOneViewOfThePlugin)
{
    load ("VxTestEffect");

    for (int opening = 1; opening <= 2; ++opening)
    {
        auto editor = slot.createEditor();
        ASSERT_NE (editor, nullptr);
        auto diag = fixtureDiagnostics (*slot.instance);
        ASSERT_NE (diag, nullptr);
        EXPECT_EQ (diag->getIntAttribute ("editors"), opening);
    }
}

namespace
{
struct ScopedThrowAt : vellmox::test::ScopedEnvironment
{
    explicit ScopedThrowAt (const char* stage) : ScopedEnvironment ("VXFIXTURE_THROW_AT", stage) {}
};
} // namespace

// A plug-in that throws while it is created or prepared is a failed load; one that throws while
// making its editor gives no editor; either way the audio goes on and is never left withdrawn.
TEST_F (SlotFixture, ThrowsWhileCreatingPreparingOrMakingTheEditorAreContained)
{
    const auto thrower = describeFixture ("VxThrower");

    for (auto* stage : { "create", "prepare" })
    {
        SCOPED_TRACE (stage);
        load ("VxTestEffect");
        const ScopedThrowAt throwing (stage);
        juce::String error;
        EXPECT_FALSE (slot.loadFromDescription (thrower, error));
        EXPECT_TRUE (error.contains ("fixture asked to throw")) << error;
        EXPECT_EQ (slot.instance, nullptr);
        EXPECT_EQ (slot.activeInstance.load(), nullptr);
        EXPECT_EQ (slot.requiredChannels, 0);
    }

    load ("VxThrower");
    {
        const ScopedThrowAt throwing ("editor");
        juce::String error;
        EXPECT_EQ (slot.createEditor (error), nullptr);
        EXPECT_TRUE (error.contains ("fixture asked to throw")) << error;
        EXPECT_EQ (slot.activeInstance.load(), slot.instance.get());
    }

    // A host activation in which the plug-in throws leaves it out of the audio path until the
    // next activation succeeds.
    {
        const ScopedThrowAt throwing ("prepare");
        slot.release();
        slot.prepare (rate, block / 2);
        EXPECT_EQ (slot.activeInstance.load(), nullptr);
        slot.suspendAudio();
        slot.resumeAudio();
        EXPECT_EQ (slot.activeInstance.load(), nullptr);
    }

    slot.prepare (rate, block);
    EXPECT_EQ (slot.activeInstance.load(), slot.instance.get());
    EXPECT_GT (process (makeSignal (2, block)).getMagnitude (0, block), 0.1f);
}

// A host activation at a new rate prepares the hosted plug-in for it.
TEST_F (SlotFixture, ReactivationAtANewSampleRateReachesThePlugin)
{
    load ("VxTestEffect");
    slot.release();
    slot.prepare (96000.0, 256);
    process (makeSignal (2, 256));

    auto diag = fixtureDiagnostics (*slot.instance);
    ASSERT_NE (diag, nullptr);
    EXPECT_EQ (diag->getDoubleAttribute ("rate"), 96000.0);
    EXPECT_EQ (slot.instance->getSampleRate(), 96000.0);
    EXPECT_EQ (slot.instance->getBlockSize(), 256);
}

// A mono host block with a stereo plug-in: the one channel feeds input 1, input 2 stays silent,
// and output 1 comes back.
TEST_F (SlotFixture, MonoHostBlockWithAStereoPlugin)
{
    load ("VxTestEffect");
    const auto input = makeSignal (1, block);
    const auto out = process (input);
    ASSERT_EQ (out.getNumChannels(), 1);
    EXPECT_LT (maxDifference (out, reference.run (halved (input, 1)), 1), 1.0e-6f);

    auto diag = fixtureDiagnostics (*slot.instance);
    ASSERT_NE (diag, nullptr);
    EXPECT_EQ (diag->getIntAttribute ("channels"), 2);
    EXPECT_GT (diag->getDoubleAttribute ("peak0"), 0.1);
    EXPECT_EQ (diag->getDoubleAttribute ("peak1"), 0.0);
}

// A host may activate without a sample rate or a block size (0, or a block of 1 before it sets
// up processing): the hosted plug-ins keep the last real settings, 44100 Hz and 512 samples
// before any, and a full block of those is still processed.
TEST (Slot, ActivationsWithoutRealSettingsKeepTheLastRealOnes)
{
    struct Activation { double rate; int block; };
    struct Case
    {
        const char* name;
        std::vector<Activation> activations;
        double expectedRate;
        int expectedBlock;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { "0/0", { { 0.0, 0 } }, 44100.0, 512 },
        { "real", { { 48000.0, 256 } }, 48000.0, 256 },
        { "real then 0/0", { { 48000.0, 256 }, { 0.0, 0 } }, 48000.0, 256 },
        { "real then 0/1", { { 48000.0, 256 }, { 0.0, 1 } }, 48000.0, 256 },
        { "real then a new rate with block 0", { { 48000.0, 256 }, { 96000.0, 0 } }, 96000.0, 256 },
        { "real then a negative rate and block", { { 48000.0, 256 }, { -48000.0, -256 } }, 48000.0, 256 },
        { "real then rates that are no numbers", { { 48000.0, 256 }, { nan, 2 }, { infinity, 128 } }, 48000.0, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VellmoxProcessor processor;
        auto& slot = processor.pluginSlot;
        juce::String error;
        ASSERT_TRUE (slot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;

        for (const auto& a : c.activations)
        {
            processor.releaseResources();
            processor.prepareToPlay (a.rate, a.block);
        }

        EXPECT_EQ (slot.sampleRate, c.expectedRate);
        EXPECT_EQ (slot.blockSize, c.expectedBlock);

        // The instance hosted during the activations, then one loaded after them.
        for (auto* when : { "hosted", "loaded later" })
        {
            SCOPED_TRACE (when);

            if (juce::String (when) == "loaded later")
                ASSERT_TRUE (slot.loadFromDescription (describeFixture ("VxNoEditor"), error)) << error;

            auto input = makeSignal (2, c.expectedBlock);
            auto output = input;
            juce::MidiBuffer midi;
            processor.processBlock (output, midi);

            auto diag = fixtureDiagnostics (*slot.instance);
            ASSERT_NE (diag, nullptr);
            EXPECT_EQ (diag->getDoubleAttribute ("rate"), c.expectedRate);
            EXPECT_EQ (diag->getIntAttribute ("block"), c.expectedBlock);
            EXPECT_EQ (diag->getIntAttribute ("blocks"), 1) << "the full block reached the plug-in";
            EXPECT_GT (output.getMagnitude (0, c.expectedBlock), 0.1f);
        }

        processor.releaseResources();
    }
}

// A real outside plug-in that checks what it is given: activations without real settings, then
// a load, a block and a release, hand it no impossible sample rate or block size.
TEST (Slot, AnOutsidePluginIsNeverPreparedWithImpossibleSettings)
{
    const auto zamComp = systemPlugin ("ZamComp");

    // The SDK's samples for Windows check nothing of the kind.
    if (zamComp == juce::File())
        GTEST_SKIP() << "Debian's zam-plugins exist only for Linux";

    if (! zamComp.isDirectory())
        GTEST_SKIP() << "ZamComp (Debian's zam-plugins) is not installed";

    const auto description = describeBundle (zamComp);
    juce::String printed;

    {
        StandardErrorCapture capture;
        VellmoxProcessor processor;
        processor.prepareToPlay (0.0, 0);
        juce::String error;
        const auto loaded = processor.pluginSlot.loadFromDescription (description, error);

        if (loaded)
        {
            processor.releaseResources();
            processor.prepareToPlay (0.0, 0);

            auto buffer = makeSignal (2, processor.pluginSlot.blockSize);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            processor.releaseResources();
            processor.prepareToPlay (0.0, 1);
            processor.releaseResources();
        }

        printed = capture.finish();
        ASSERT_TRUE (loaded) << error;
    }

    EXPECT_FALSE (printed.contains ("bufferSize")) << printed;
    EXPECT_FALSE (printed.contains ("sampleRate")) << printed;
}
