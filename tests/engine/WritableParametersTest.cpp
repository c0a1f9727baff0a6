// The die, a group's die, undo and redo never write a parameter that the hosted plug-in marks
// read-only (meters) or hidden (DPF's "Buffer Size" and "Sample Rate"), with real plug-ins whose
// controllers are objects of their own: the SDK's AGain (for the platform) and, on Linux,
// Debian's zam-plugins.
#include "engine/MutationEngine.h"
#include "tests/common/FakePluginInstance.h"
#include "tests/common/OutsidePlugins.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

#if defined (__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

using namespace vellmox::test;

namespace
{
// ZamDelay leaves a few small blocks behind now and then in a library that is unloaded before the
// leak check, where they cannot be told apart from the project's: what the test's thread
// allocates while outside plug-ins are hosted is not checked.
struct OutsideAllocations
{
   #if defined (__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
   #endif
};

std::unique_ptr<juce::AudioPluginInstance> createOutside (const juce::File& bundle)
{
    keepMapped (bundle);
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instance = manager.createPluginInstance (describeBundle (bundle), 48000.0, 512, error);

    if (instance == nullptr)
        ADD_FAILURE() << "could not create " << bundle.getFullPathName() << ": " << error;

    return instance;
}

// Every parameter the engine writes (a gesture or a value change told to its listeners).
struct WriteRecorder : private juce::AudioProcessorParameter::Listener
{
    explicit WriteRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~WriteRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    std::set<juce::String> writtenNames() const
    {
        std::set<juce::String> names;

        for (auto index : written)
            names.insert (processor.getParameters()[index]->getName (256));

        return names;
    }

    void parameterValueChanged (int index, float) override { written.insert (index); }
    void parameterGestureChanged (int index, bool) override { written.insert (index); }

    juce::AudioProcessor& processor;
    std::set<int> written;
};

int indexOf (juce::AudioProcessor& processor, const juce::String& name)
{
    auto* parameter = findParameter (processor, name);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}
} // namespace

TEST (WritableParameters, DiceGroupDiceUndoAndRedoLeaveReadOnlyAndHiddenParametersAlone)
{
    struct Case
    {
        juce::File bundle;
        std::vector<juce::String> untouchable;
        // A group's die whose words name them.
        juce::StringArray keywords;
    };

    const OutsideAllocations unchecked;
    const Case cases[] {
        { sdkSamplePlugin ("again"), { "VuPPM" }, { "vu", "gain" } },
        // DPF's hidden "Buffer Size" and "Sample Rate" (and "Current Program"); "Delaytime" is an output.
        { systemPlugin ("ZamVerb"), { "Buffer Size", "Sample Rate" }, { "size", "rate", "room" } },
        { systemPlugin ("ZamDelay"), { "Buffer Size", "Sample Rate", "Current Program", "Delaytime" },
          { "size", "rate", "time", "program" } },
        // Its "Output Level" is a meter.
        { systemPlugin ("ZamComp"), { "Output Level", "Buffer Size", "Sample Rate" }, { "output", "level", "input", "rate" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFullPathName().toStdString());

        // The SDK's samples lie beside the project, the zam-plugins come with the setup on Linux
        // (on Windows there are none: an empty file).
        if (! c.bundle.isDirectory())
        {
            if (c.bundle == juce::File())
                std::cout << "[ NOTE     ] no such plug-in on this platform" << std::endl;
            else if (c.bundle == sdkSamplePlugin ("again"))
                std::cout << "[ NOTE     ] no " << c.bundle.getFullPathName() << std::endl;
            else
                ADD_FAILURE() << "missing plug-in " << c.bundle.getFullPathName();

            continue;
        }

        auto instance = createOutside (c.bundle);
        ASSERT_NE (instance, nullptr);

        for (const auto& name : c.untouchable)
            ASSERT_NE (findParameter (*instance, name), nullptr) << name;

        MutationEngine engine;
        engine.intensity = 0.4f;
        std::set<juce::String> everWritten;

        // The count each die reports is the number of parameters it wrote.
        const auto roll = [&] (const std::function<int()>& die)
        {
            WriteRecorder recorder (*instance);
            const auto count = die();
            EXPECT_EQ (count, (int) recorder.written.size());
            const auto names = recorder.writtenNames();
            everWritten.insert (names.begin(), names.end());
        };

        for (int i = 0; i < 100; ++i)
            roll ([&] { return engine.mutate (instance.get()); });

        for (int i = 0; i < 20; ++i)
            roll ([&] { return engine.mutateMatching (instance.get(), c.keywords); });

        {
            WriteRecorder recorder (*instance);

            for (int i = 0; i < MutationEngine::maxHistory; ++i)
                engine.undo (instance.get());

            for (int i = 0; i < MutationEngine::maxHistory; ++i)
                engine.redo (instance.get());

            const auto names = recorder.writtenNames();
            everWritten.insert (names.begin(), names.end());
            EXPECT_FALSE (names.empty()) << "undo and redo wrote nothing";
        }

        EXPECT_FALSE (everWritten.empty());

        for (const auto& name : c.untouchable)
            EXPECT_EQ (everWritten.count (name), 0u) << name << " was written";
    }
}

TEST (WritableParameters, WithEveryRealParameterLockedTheDieWritesNothingAndStillRecordsAStep)
{
    const OutsideAllocations unchecked;
    const auto bundle = sdkSamplePlugin ("again");

    if (! bundle.isDirectory())
        GTEST_SKIP() << "no " << bundle.getFullPathName();

    auto instance = createOutside (bundle);
    ASSERT_NE (instance, nullptr);
    const auto meter = indexOf (*instance, "VuPPM");
    ASSERT_GE (meter, 0);

    MutationEngine engine;
    engine.intensity = 0.4f;

    for (int i = 0; i < instance->getParameters().size(); ++i)
        if (i != meter)
            engine.lockedIndices.insert (i);

    WriteRecorder recorder (*instance);
    EXPECT_EQ (engine.mutate (instance.get()), 0);
    EXPECT_EQ (engine.mutateMatching (instance.get(), { "vu" }), 0);
    EXPECT_TRUE (recorder.written.empty()) << "wrote " << recorder.writtenNames().begin()->toStdString();
    EXPECT_EQ (engine.undoStack.size(), 2u);
    // The locks stay as they were set: by index.
    EXPECT_EQ ((int) engine.lockedIndices.size(), instance->getParameters().size() - 1);
}

// Where no VST3 flags can be read, a parameter that is not automatable is not written.
TEST (WritableParameters, WithoutFlagsAParameterThatCannotBeAutomatedIsNotWritten)
{
    struct Meter : FakePluginInstance::Parameter
    {
        Meter() : Parameter ("meter", "Meter", 0.5f) {}
        bool isAutomatable() const override { return false; }
    };

    FakePluginInstance instance (3);
    instance.addHostedParameter (std::make_unique<Meter>());

    MutationEngine engine;
    engine.intensity = 0.4f;
    WriteRecorder recorder (instance);

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (engine.mutate (&instance), 3);
        EXPECT_EQ (engine.mutateMatching (&instance, { "" }), 3);
    }

    engine.undo (&instance);
    engine.redo (&instance);

    EXPECT_EQ (recorder.written, (std::set<int> { 0, 1, 2 }));
    EXPECT_EQ (instance.valueOf (3), 0.5f);
}
