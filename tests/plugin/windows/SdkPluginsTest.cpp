// The processor hosting the VST3 SDK's AGain and ADelay for Windows, from the Windows VST3 folder
// of the program's Wine prefix (scripts/with-wine.sh --vst3): audio through them, the die, and a
// saved state that brings plug-in, state, locks, intensity and colour back.
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vellmox::test;

namespace
{
// The framework's Windows hosting takes the DLL inside the bundle.
juce::File installedModule (const juce::String& bundleName)
{
    // Builds the path from %ProgramFiles%, or "C:\Program Files" when the variable is unset. For
    // "again" this gives Common Files\VST3\again.vst3\Contents\x86_64-win\again.vst3. Three
    // getParentDirectory calls on the result reach the bundle folder.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("ProgramFiles", "C:\\Program Files"))
        .getChildFile ("Common Files\\VST3").getChildFile (bundleName + ".vst3")
        .getChildFile ("Contents\\x86_64-win").getChildFile (bundleName + ".vst3");
}

// The ASSERTs return only from this helper, so callers must still check pluginSlot.instance.
// Setting hostedDescription and hasHostedPlugin is what makes a later getStateInformation include
// the plug-in.
void load (VellmoxProcessor& processor, const juce::File& module)
{
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    const auto description = describeBundle (module);
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (description, error)) << error;
    processor.hostedDescription = description;
    processor.hasHostedPlugin = true;
}

juce::MemoryBlock save (VellmoxProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (VellmoxProcessor& processor, const juce::MemoryBlock& block)
{
    // The block size is narrowed to int for setStateInformation.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::AudioProcessorParameter& parameterOf (VellmoxProcessor& processor, const juce::String& name)
{
    auto* parameter = findParameter (*processor.pluginSlot.instance, name);
    EXPECT_NE (parameter, nullptr) << name;
    static juce::AudioParameterFloat none ("none", "none", 0.0f, 1.0f, 0.0f);
    return parameter != nullptr ? *parameter : none;
}

juce::AudioBuffer<float> processBlock (VellmoxProcessor& processor, int offset)
{
    // Each call builds a fresh 2-channel, 256-sample buffer at level 0.6, so callers pass the
    // running sample position as the offset: 0, 256, 512 and so on.
    auto buffer = makeSignal (2, 256, 0.6f, offset);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

struct SdkPlugin
{
    const char* bundle;
    const char* name;
    const char* parameter;
};

// Bundle folder name, the name the loaded instance reports, and the parameter the state test sets.
const SdkPlugin sdkPlugins[] = { { "again", "AGain VST3", "Gain" }, { "adelay", "ADelay", "Delay" } };
} // namespace

TEST (SdkPlugins, AudioPassesThroughAGainAndADelay)
{
    {
        VellmoxProcessor processor;
        load (processor, installedModule ("again"));
        ASSERT_NE (processor.pluginSlot.instance, nullptr);
        EXPECT_EQ (processor.pluginSlot.instance->getName(), "AGain VST3");
        processor.prepareToPlay (44100.0, 256);

        // Built with the same channels, length and level as the first processed block, so each
        // output sample can be compared with its input.
        const auto input = makeSignal (2, 256, 0.6f);
        const auto output = processBlock (processor, 0);
        EXPECT_GT (output.getMagnitude (0, 256), 0.1f);
        EXPECT_LE (output.getMagnitude (0, 256), 1.0f);

        // The same wave, scaled: every clear sample keeps its sign.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (std::abs (input.getSample (ch, i)) > 0.1f)
                    ASSERT_GT (input.getSample (ch, i) * output.getSample (ch, i), 0.0f) << ch << ":" << i;
    }

    // ADelay gives the delayed input only: 10 ms of it are 441 samples of silence first.
    VellmoxProcessor processor;
    load (processor, installedModule ("adelay"));
    ASSERT_NE (processor.pluginSlot.instance, nullptr);
    processor.prepareToPlay (44100.0, 256);
    parameterOf (processor, "Delay").setValueNotifyingHost (0.01f);

    // Samples 0 to 255 lie wholly inside the 441-sample silence.
    const auto first = processBlock (processor, 0);
    EXPECT_LT (first.getMagnitude (0, 256), 1.0e-4f);
    // Samples 256 to 511 contain the 441 boundary, so this block is not checked.
    processBlock (processor, 256);
    const auto third = processBlock (processor, 512);
    const auto fourth = processBlock (processor, 768);
    // From sample 512 onward the delayed signal has arrived in full.
    EXPECT_GT (third.getMagnitude (0, 256), 0.1f);
    EXPECT_GT (fourth.getMagnitude (0, 256), 0.1f);
}

TEST (SdkPlugins, DieMovesADelaysDelayUnlessLocked)
{
    VellmoxProcessor processor;
    load (processor, installedModule ("adelay"));
    ASSERT_NE (processor.pluginSlot.instance, nullptr);
    auto& delay = parameterOf (processor, "Delay");
    const int delayIndex = delay.getParameterIndex();
    // A fixed seed makes the move repeatable. Starting from 0.5 with intensity 0.25, the moved
    // value must lie between 0.25 and 0.75, give or take the epsilon.
    processor.mutationEngine.intensity = 0.25f;
    processor.mutationEngine.random.setSeed (7);
    delay.setValueNotifyingHost (0.5f);

    EXPECT_GE (processor.mutationEngine.mutate (processor.pluginSlot.instance.get()), 1);
    const auto moved = delay.getValue();
    EXPECT_NE (moved, 0.5f);
    EXPECT_NEAR (moved, 0.5f, 0.25f + 1.0e-6f);

    // Locking Delay's own index must leave its value exactly where the last mutation put it.
    processor.mutationEngine.lockedIndices = { delayIndex };
    processor.mutationEngine.mutate (processor.pluginSlot.instance.get());
    EXPECT_EQ (delay.getValue(), moved);
}

TEST (SdkPlugins, SavedStateRestoresPluginStateLocksIntensityAndColour)
{
    for (const auto& plugin : sdkPlugins)
    {
        SCOPED_TRACE (plugin.bundle);
        VellmoxProcessor original;
        load (original, installedModule (plugin.bundle));
        ASSERT_NE (original.pluginSlot.instance, nullptr);
        // The plug-in takes the change with the next block, and saves it from then on.
        original.prepareToPlay (44100.0, 256);
        parameterOf (original, plugin.parameter).setValueNotifyingHost (0.3f);
        // One block lets the plug-in take the 0.3, so the save holds it.
        processBlock (original, 0);
        original.mutationEngine.intensity = 0.4f;
        // Locks are plain indices and are compared only as a set after the restore.
        original.mutationEngine.lockedIndices = { 0, 2 };
        original.backgroundColour = (int) 0xFF2A1742;
        const auto state = save (original);

        VellmoxProcessor restored;
        int refreshed = 0;
        // The callback must fire exactly once for a single restore.
        restored.onStateRestored = [&] { ++refreshed; };
        restore (restored, state);

        EXPECT_EQ (refreshed, 1);
        ASSERT_NE (restored.pluginSlot.instance, nullptr);
        EXPECT_TRUE (restored.hasHostedPlugin);
        EXPECT_EQ (restored.pluginSlot.instance->getName(), plugin.name);
        // The restored description must match the saved one, not just load a plug-in of the same
        // name.
        EXPECT_TRUE (restored.hostedDescription.isDuplicateOf (original.hostedDescription));
        EXPECT_NEAR (parameterOf (restored, plugin.parameter).getValue(), 0.3f, 1.0e-6f);
        EXPECT_FLOAT_EQ (restored.mutationEngine.intensity, 0.4f);
        EXPECT_EQ (restored.mutationEngine.lockedIndices, (std::set<int> { 0, 2 }));
        EXPECT_EQ ((juce::uint32) restored.backgroundColour, 0xFF2A1742u);
    }
}

// The same module outside the Windows VST3 folders is not loaded by a restore.
TEST (SdkPlugins, RestoreOutsideTheVst3FoldersLoadsNothing)
{
    const auto outside = makeTempFolder ("elsewhere").getChildFile ("adelay.vst3");
    // Three parents up from the DLL is the adelay.vst3 bundle folder, which is copied whole into
    // the temporary folder.
    ASSERT_TRUE (installedModule ("adelay").getParentDirectory().getParentDirectory().getParentDirectory()
                     .copyDirectoryTo (outside));

    VellmoxProcessor original;
    // A direct load from outside the VST3 folders works. Only the restore path refuses that
    // location.
    load (original, outside.getChildFile ("Contents\\x86_64-win\\adelay.vst3"));
    original.prepareToPlay (44100.0, 256);
    processBlock (original, 0);
    ASSERT_NE (original.pluginSlot.instance, nullptr);
    const auto state = save (original);

    VellmoxProcessor restored;
    restore (restored, state);
    // The state names a module outside the Windows VST3 folders, so the restore leaves the slot
    // empty.
    EXPECT_EQ (restored.pluginSlot.instance, nullptr);
}
