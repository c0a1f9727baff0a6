/*
 * Checks MutationEngine. mutate moves each parameter that is neither protected by name nor locked
 * by index, using a random step scaled by intensity and clamped to [0, 1], returns the count, and
 * pushes one snapshot onto undoStack. mutateMatching selects parameters by keyword, ignores
 * protection but respects locks. undo and redo move snapshots between the two stacks, and the
 * history is capped at five steps. The HostedEngine fixture drives a real test plug-in, while the
 * formula, history and protection tests use FakePluginInstance so that values and names can be
 * set. Each random-draw test seeds the engine and a second juce::Random identically, so the
 * expected draws can be replayed in parameter order.
 */
#include "engine/MutationEngine.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/FakePluginInstance.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// Compares the parameters by exact float inequality against a snapshot that must hold one entry
// per parameter, and collects the names of the ones that moved.
std::set<juce::String> changedNames (juce::AudioProcessor& processor, const std::vector<float>& before)
{
    std::set<juce::String> names;
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getValue() != before[(size_t) i])
            names.insert (parameters[i]->getName (256));

    return names;
}

// Returns the first parameter whose name matches exactly, or -1 if none does.
int indexOf (juce::AudioProcessor& processor, const juce::String& name)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (256) == name)
            return i;

    return -1;
}

struct HostedEngine : ::testing::Test
{
    void SetUp() override
    {
        instance = createFixture ("VxTestEffect");
        ASSERT_NE (instance, nullptr);
        engine.intensity = 0.4f;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    MutationEngine engine;
};
} // namespace

TEST_F (HostedEngine, MutateLeavesProtectedNamesAlone)
{
    const auto before = valuesOf (*instance);
    // Unprotected: Cutoff, Resonance, Attack, Decay, Drive, Accent ("cc" without a blank), LFO Rate.
    EXPECT_EQ (engine.mutate (instance.get()), 7);

    const std::set<juce::String> expected { "Cutoff", "Resonance", "Attack", "Decay", "Drive", "Accent", "LFO Rate" };
    EXPECT_EQ (changedNames (*instance, before), expected);
    // One mutate call is one undo step, however many parameters it moves.
    EXPECT_EQ (engine.undoStack.size(), 1u);
}

TEST_F (HostedEngine, LockedIndicesAreNeverMoved)
{
    // Locking two of the seven unprotected parameters leaves five to move.
    engine.lockedIndices = { indexOf (*instance, "Cutoff"), indexOf (*instance, "Accent") };
    const auto before = valuesOf (*instance);
    EXPECT_EQ (engine.mutate (instance.get()), 5);

    const auto changed = changedNames (*instance, before);
    EXPECT_EQ (changed.count ("Cutoff"), 0u);
    EXPECT_EQ (changed.count ("Accent"), 0u);
}

TEST_F (HostedEngine, MatchingMutationIgnoresProtectionButNotLocks)
{
    struct Case
    {
        juce::StringArray keywords;
        bool lockGain;
        int expectedCount;
        bool recordsStep;
    };

    // Output Gain is protected for mutate but still moves here. When it is locked, nothing moves,
    // yet a step is recorded. An empty keyword list returns early without recording a step.
    const Case cases[] = {
        { { "gain" }, false, 1, true },
        { { "gain" }, true, 0, true },
        { { "GAIN" }, false, 0, true },        // keywords are compared as given
        { { "drive", "cut" }, false, 3, true }, // Drive, Premix Drive, Cutoff
        { {}, false, 0, false },
    };

    const auto gain = indexOf (*instance, "Output Gain");

    for (const auto& c : cases)
    {
        // A fresh engine for each case makes the undo counts start at zero. The plug-in instance,
        // and its values, are shared across the cases.
        MutationEngine fresh;
        fresh.intensity = 0.4f;
        if (c.lockGain)
            fresh.lockedIndices = { gain };

        EXPECT_EQ (fresh.mutateMatching (instance.get(), c.keywords), c.expectedCount) << c.keywords.joinIntoString (",");
        EXPECT_EQ (fresh.undoStack.size(), c.recordsStep ? 1u : 0u) << c.keywords.joinIntoString (",");
    }
}

TEST_F (HostedEngine, UndoAndRedoRestoreExactValues)
{
    const auto original = valuesOf (*instance);
    engine.mutate (instance.get());
    const auto mutated = valuesOf (*instance);

    // Undo restores the snapshot and moves the step onto redoStack.
    engine.undo (instance.get());
    EXPECT_EQ (valuesOf (*instance), original);
    EXPECT_TRUE (engine.undoStack.empty());
    EXPECT_EQ (engine.redoStack.size(), 1u);

    engine.redo (instance.get());
    EXPECT_EQ (valuesOf (*instance), mutated);
    EXPECT_EQ (engine.undoStack.size(), 1u);
    EXPECT_TRUE (engine.redoStack.empty());
}

// The expected value is before + (2r - 1) * intensity, clamped to [0, 1], with r drawn from
// nextFloat in [0, 1). For example, before 0.97, intensity 0.5 and r 0.9 give 1.37, which is
// clamped to 1.0. Index 2 at 0.0 exercises the lower clamp.
TEST (Mutation, StepFollowsTheFormulaAndClamps)
{
    FakePluginInstance fake (4);
    fake.setValueOf (0, 0.5f);
    fake.setValueOf (1, 1.0f);
    fake.setValueOf (2, 0.0f);
    fake.setValueOf (3, 0.97f);

    for (const auto intensity : { 0.05f, 0.5f, 1.0f })
    {
        const auto before = valuesOf (fake);
        MutationEngine engine;
        engine.intensity = intensity;
        engine.random = juce::Random (1234);
        juce::Random expectedDraws (1234);

        ASSERT_EQ (engine.mutate (&fake), 4);

        for (int i = 0; i < 4; ++i)
        {
            const auto r = expectedDraws.nextFloat();
            // EXPECT_EQ compares floats exactly, so the expected value is built with the same
            // arithmetic as the formula in the order written.
            const auto x = ((r + r) - 1.0f) * intensity + before[(size_t) i];
            EXPECT_EQ (fake.valueOf (i), x < 0.0f ? 0.0f : juce::jmin (1.0f, x)) << "intensity " << intensity << " index " << i;
        }
    }
}

// At intensity zero nothing moves, yet every parameter still counts and the step is recorded.
TEST (Mutation, ZeroIntensityStillCountsAndRecords)
{
    FakePluginInstance fake (5);
    const auto before = valuesOf (fake);
    MutationEngine engine;
    engine.intensity = 0.0f;
    EXPECT_EQ (engine.mutate (&fake), 5);
    EXPECT_EQ (valuesOf (fake), before);
    EXPECT_EQ (engine.undoStack.size(), 1u);
}

TEST (Mutation, NothingHostedOrNoParametersRecordsNothing)
{
    FakePluginInstance empty (0);
    MutationEngine engine;
    FakePluginInstance some (3);
    // A redo entry is created first, so the test can show that calls which do nothing also leave
    // redoStack alone.
    engine.mutate (&some);
    engine.undo (&some);
    ASSERT_EQ (engine.redoStack.size(), 1u);

    EXPECT_EQ (engine.mutate (nullptr), 0);
    EXPECT_EQ (engine.mutate (&empty), 0);
    EXPECT_EQ (engine.mutateMatching (&empty, { "param" }), 0);
    engine.undo (nullptr);
    engine.redo (nullptr);
    EXPECT_TRUE (engine.undoStack.empty());
    EXPECT_EQ (engine.redoStack.size(), 1u);
}

// Unlike a null instance or one with no parameters, an all-locked instance records an empty step,
// and that step clears the redo history.
TEST (Mutation, AllLockedRecordsAStepAndClearsRedo)
{
    FakePluginInstance fake (3);
    MutationEngine engine;
    engine.mutate (&fake);
    engine.undo (&fake);
    engine.lockedIndices = { 0, 1, 2 };
    EXPECT_EQ (engine.mutate (&fake), 0);
    EXPECT_EQ (engine.undoStack.size(), 1u);
    EXPECT_TRUE (engine.redoStack.empty());
}

// states[k] holds the values after k mutations. Six mutations keep only five steps, so five undos
// lead back to states[1], and a sixth undo changes nothing.
TEST (Mutation, HistoryKeepsTheLastFiveSteps)
{
    FakePluginInstance fake (3);
    MutationEngine engine;
    engine.intensity = 0.3f;
    std::vector<std::vector<float>> states { valuesOf (fake) };

    for (int i = 0; i < 6; ++i)
    {
        engine.mutate (&fake);
        states.push_back (valuesOf (fake));
    }

    EXPECT_EQ (engine.undoStack.size(), 5u);

    for (int undone = 1; undone <= 5; ++undone)
    {
        engine.undo (&fake);
        EXPECT_EQ (valuesOf (fake), states[(size_t) (6 - undone)]) << undone;
    }

    engine.undo (&fake); // the first step is gone
    EXPECT_EQ (valuesOf (fake), states[1]);
    EXPECT_EQ (engine.redoStack.size(), 5u);

    engine.redo (&fake);
    // A new mutation after a redo discards the remaining redo steps.
    engine.mutate (&fake);
    EXPECT_TRUE (engine.redoStack.empty());
}

// Loading a new instance, or unloading, clears both stacks. An undo with an empty history then
// leaves the new instance's values untouched.
TEST (Mutation, HistoryIsNeverAppliedToAnotherInstance)
{
    VellmoxProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;
    processor.mutationEngine.mutate (processor.pluginSlot.instance.get());
    processor.mutationEngine.mutate (processor.pluginSlot.instance.get());
    processor.mutationEngine.undo (processor.pluginSlot.instance.get());
    ASSERT_EQ (processor.mutationEngine.undoStack.size(), 1u);
    ASSERT_EQ (processor.mutationEngine.redoStack.size(), 1u);

    // A new instance of the same plug-in may well live at the old address.
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
    EXPECT_TRUE (processor.mutationEngine.redoStack.empty());

    const auto before = valuesOf (*processor.pluginSlot.instance);
    processor.mutationEngine.undo (processor.pluginSlot.instance.get());
    EXPECT_EQ (valuesOf (*processor.pluginSlot.instance), before);

    processor.mutationEngine.mutate (processor.pluginSlot.instance.get());
    processor.pluginSlot.unload();
    EXPECT_TRUE (processor.mutationEngine.undoStack.empty());
}

TEST (Mutation, ProtectionMatchesLowerCasedNamesAnywhere)
{
    struct Case
    {
        juce::String name;
        bool isProtected;
    };

    const Case cases[] = {
        { "Output Gain", true }, { "Premix Drive", true }, { "POWER", true }, { "Acc Level", true },
        { "Dry/Wet", true }, { "MIDI CC 7", true }, { "Master Tune", true }, { "Enabled", true },
        { "Accent", false }, { "cc", false }, { "Cutoff", false }, { "Drive", false },
        { juce::String::fromUTF8 ("\xc3\xbc" "BER MIX"), true },       // beyond ASCII, still lower-cased
        { juce::String::fromUTF8 ("\xc3\x87" "utoff"), false },
        { juce::String::fromUTF8 ("R\xc3\xa9sonance"), false },
    };

    // Every parameter starts at 0.5, so with intensity 0.5 a step can reach either bound.
    vellmox::test::FakePluginInstance fake ((int) std::size (cases), [&] (int i) { return cases[i].name; }, 0.5f);
    MutationEngine engine;
    engine.intensity = 0.5f;
    engine.random = juce::Random (7);

    // Repeat so that a parameter that happens to keep its value cannot hide.
    std::vector<bool> moved (std::size (cases), false);
    // Four rounds make it very unlikely that an unprotected parameter stays unchanged in every
    // one.
    for (int round = 0; round < 4; ++round)
    {
        const auto before = valuesOf (fake);
        engine.mutate (&fake);

        for (size_t i = 0; i < std::size (cases); ++i)
            moved[i] = moved[i] || fake.valueOf ((int) i) != before[i];
    }

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (moved[i], ! cases[i].isProtected) << cases[i].name;

    MutationEngine matching;
    // "GAIN" found nothing while "gain" found Output Gain, so names are lowered and keywords are
    // not. "über" therefore matches ÜBER MIX only if the Ü is lowered too, and "sonance" matches
    // Résonance, which makes two.
    EXPECT_EQ (matching.mutateMatching (&fake, { juce::String::fromUTF8 ("\xc3\xbc" "ber"), "sonance" }), 2);
}

// Locked and protected parameters draw no number: the draws follow the changed parameters only.
TEST (Mutation, SkippedParametersDrawNoNumberAndUndoRestoresEveryEntry)
{
    // Of the eight names, Output Gain, Mix and Power are protected and indices 4 and 7 are locked,
    // leaving 0, 2 and 5 to move.
    const juce::StringArray names { "Cutoff", "Output Gain", "Drive", "Mix", "Locked A", "Decay", "Power", "Tone" };
    FakePluginInstance fake (names.size(), [&] (int i) { return names[i]; }, 0.5f);

    // The starting values are distinct: 0.1, 0.2, up to 0.8.
    for (int i = 0; i < names.size(); ++i)
        fake.setValueOf (i, 0.1f * (float) (i + 1));

    MutationEngine engine;
    engine.intensity = 0.3f;
    engine.lockedIndices = { 4, 7 };
    engine.random = juce::Random (99);
    const auto before = valuesOf (fake);

    ASSERT_EQ (engine.mutate (&fake), 3);

    juce::Random draws (99);
    // The replayed draws are consumed only for indices 0, 2 and 5, in that order.
    for (int i : { 0, 2, 5 })
    {
        const auto r = draws.nextFloat();
        const auto x = ((r + r) - 1.0f) * engine.intensity + before[(size_t) i];
        EXPECT_EQ (fake.valueOf (i), x < 0.0f ? 0.0f : juce::jmin (1.0f, x)) << names[i];
    }

    for (int i : { 1, 3, 4, 6, 7 })
        EXPECT_EQ (fake.valueOf (i), before[(size_t) i]) << names[i];

    // Undo puts back every entry of the snapshot, also those the mutation never touched.
    for (int i = 0; i < names.size(); ++i)
        fake.setValueOf (i, 0.95f);

    engine.undo (&fake);
    EXPECT_EQ (valuesOf (fake), before);
}
