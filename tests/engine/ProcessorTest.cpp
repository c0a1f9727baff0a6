#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <dlfcn.h>

using namespace vellmox::test;

namespace
{
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool outputEnabled;
    bool accepted;
};
} // namespace

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true, true },
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), true, false },
        { Set::stereo(), Set::mono(), true, false },
        { Set::quadraphonic(), Set::quadraphonic(), true, false },
        { Set::create5point1(), Set::create5point1(), true, false },
        { Set::stereo(), Set::stereo(), false, false },
    };

    VellmoxProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.outputEnabled ? c.output : Set::disabled());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << (c.outputEnabled ? c.output.getDescription() : juce::String ("disabled"));
    }
}

TEST (Processor, PresentsOneUnnamedProgramAndMidiInput)
{
    VellmoxProcessor processor;
    EXPECT_EQ (processor.getName(), "Vellmox FX");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, EveryViewOpeningMakesANewEditor)
{
    VellmoxProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    EXPECT_EQ (first->getWidth(), VellmoxEditor::defaultWidth);
    EXPECT_EQ (first->getHeight(), VellmoxEditor::defaultHeight);
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_NE (first.get(), second.get());
}

TEST (Processor, HostSeesTheHostedPluginsLatency)
{
    VellmoxProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::String error;

    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxLatency"), error)) << error;
    EXPECT_EQ (processor.getLatencySamples(), 256);

    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxTestEffect"), error)) << error;
    EXPECT_EQ (processor.getLatencySamples(), 0);

    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeFixture ("VxLatency"), error)) << error;
    processor.pluginSlot.unload();
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

// The built module, as a VST3 host sees it.
TEST (Module, FactoryPublishesTheEffectAndItsController)
{
    const auto so = productBundle().getChildFile ("Contents/x86_64-linux/Vellmox FX.so");
    ASSERT_TRUE (so.existsAsFile()) << so.getFullPathName();

    void* handle = ::dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*) ();
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
    auto moduleEntry = (EntryFn) ::dlsym (handle, "ModuleEntry");
    auto moduleExit = (ExitFn) ::dlsym (handle, "ModuleExit");
    auto getFactory = (FactoryFn) ::dlsym (handle, "GetPluginFactory");
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (handle));

    {
        auto* factory = getFactory();
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo info;
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "Tarnwhistle");
        EXPECT_STREQ (info.url, "");
        EXPECT_STREQ (info.email, "");
        EXPECT_EQ (info.flags, 16);

        ASSERT_EQ (factory->countClasses(), 2);

        Steinberg::IPluginFactory2* factory2 = nullptr;
        ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);

        const juce::uint32 expectedWords[2][4] = { { 0xABCDEF01, 0x9182FAEB, 0x5477686c, 0x566c6d71 },
                                                   { 0xABCDEF01, 0x1234ABCD, 0x5477686c, 0x566c6d71 } };
        const char* expectedCategories[2] = { "Audio Module Class", "Component Controller Class" };

        for (int i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 classInfo;
            ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
            EXPECT_STREQ (classInfo.name, "Vellmox FX");
            EXPECT_STREQ (classInfo.category, expectedCategories[i]);
            EXPECT_STREQ (classInfo.subCategories, "Fx");
            EXPECT_STREQ (classInfo.vendor, "Tarnwhistle");
            EXPECT_STREQ (classInfo.version, "1.0.0");
            EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
            EXPECT_EQ (classInfo.cardinality, 0x7FFFFFFF);
            EXPECT_EQ (classInfo.classFlags, 0u);

            // The SDK's four-word notation, each word stored big-endian on this platform's COM layout.
            for (int w = 0; w < 4; ++w)
            {
                const auto* bytes = reinterpret_cast<const juce::uint8*> (classInfo.cid) + 4 * w;
                const auto word = (juce::uint32) ((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]);
                EXPECT_EQ (word, expectedWords[i][w]) << "class " << i << " word " << w;
            }
        }

        factory2->release();
        factory->release();
    }

    EXPECT_TRUE (moduleExit());
    ::dlclose (handle);
}

TEST (Module, HostSeesAnEffectWithOnlyTheBypassParameter)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, productBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    const auto& description = *found.getFirst();
    EXPECT_EQ (description.name, "Vellmox FX");
    EXPECT_EQ (description.manufacturerName, "Tarnwhistle");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_EQ (instance->getParameters().size(), 1);
    EXPECT_EQ (instance->getParameters()[0]->getName (64), "Bypass");
    EXPECT_TRUE (instance->acceptsMidi());
}

TEST (Module, BypassPassesInputUnchangedAndProcessingLimits)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle (productBundle()), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> input (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            input.setSample (ch, i, 1.8f * std::sin (0.05f * (float) i + (float) ch));

    juce::MidiBuffer midi;
    auto processed = input;
    instance->processBlock (processed, midi);
    EXPECT_LE (processed.getMagnitude (0, 512), 1.0f);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    auto bypassed = input;
    instance->processBlock (bypassed, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), input.getSample (ch, i)) << ch << ":" << i;

    instance->releaseResources();
}

// As a host does: the module's view embedded in a window on the desktop, opened twice.
TEST (Module, EditorOpensInAHostWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle (productBundle()), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    for (int opening = 0; opening < 2; ++opening)
    {
        juce::Component window;
        window.setOpaque (true);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        runMessageLoopFor (200);

        EXPECT_EQ (editor->getWidth(), 960);
        EXPECT_EQ (editor->getHeight(), 540);
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    instance->releaseResources();
}
