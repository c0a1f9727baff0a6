// The built module as a VST3 host sees it, and a processor given its editor as the module's
// factory function gives it.
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "library/ChildProcess.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <dlfcn.h>

using namespace vellmox::test;

TEST (Processor, EveryViewOpeningMakesANewEditor)
{
    VellmoxProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    EXPECT_EQ (first->getWidth(), VellmoxEditor::defaultWidth);
    EXPECT_EQ (first->getHeight(), VellmoxEditor::defaultHeight);
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_NE (first.get(), second.get());
}

// The built module, as a VST3 host sees it.
TEST (Module, FactoryPublishesTheEffectAndItsController)
{
    const auto so = productBundle().getChildFile ("Contents/x86_64-linux/Vellmox FX.so");
    ASSERT_TRUE (so.existsAsFile()) << so.getFullPathName();

    // Kept mapped after the dlclose below: the leak check at exit cannot read the thread-local
    // blocks of a module that has been unloaded and loaded again by later tests.
    void* handle = ::dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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

// Besides "Bypass" the host sees the framework's MIDI controller parameters (16 channels of 130
// controllers: the 128 CCs, channel pressure and pitch bend), which carry no automation flag:
// they only serve the host's MIDI mapping.
TEST (Module, HostSeesAnEffectWithBypassAndUnautomatableMidiControllerParameters)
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
    EXPECT_TRUE (instance->acceptsMidi());

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 1 + 16 * 130);
    int bypass = 0, controllers = 0;

    for (auto* parameter : parameters)
    {
        const auto name = parameter->getName (64);

        if (name == "Bypass")
            ++bypass;
        else if (name.startsWith ("MIDI CC"))
            ++controllers;

        if (name != "Bypass")
            EXPECT_FALSE (parameter->isAutomatable()) << name;
    }

    EXPECT_EQ (bypass, 1);
    EXPECT_EQ (controllers, 16 * 130);
}

// As a host plays a track: a note, the mod wheel, pitch bend and channel pressure reach the
// plug-in hosted inside the module.
TEST (Module, MidiControllersPitchBendAndPressureReachTheHostedPlugin)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle (productBundle()), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    // The project's state names the hosted plug-in; the host hands it over in its own form.
    juce::XmlElement vellmox ("VELLMOX");
    vellmox.addChildElement (describeUserFixture ("VxSynth").createXml().release());
    const auto hostBlock = hostStateBlock (vellmox);
    instance->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());

    // The module applies it on its own message thread; the hosted plug-in's state then shows
    // inside the module's, each wrapped by a VST3 host as its component's state.
    const auto hostedDiagnostics = [&]() -> std::unique_ptr<juce::XmlElement>
    {
        auto xml = componentStateXml (*instance);
        auto* stateElement = xml != nullptr ? xml->getChildByName ("STATE") : nullptr;
        juce::MemoryBlock hosted;

        if (stateElement == nullptr || ! hosted.fromBase64Encoding (stateElement->getStringAttribute ("data")))
            return {};

        auto fixture = componentStateXml (hosted);
        auto* diag = fixture != nullptr ? fixture->getChildByName ("DIAG") : nullptr;
        return diag != nullptr ? std::make_unique<juce::XmlElement> (*diag) : nullptr;
    };

    ASSERT_TRUE (runMessageLoopUntil ([&] { return hostedDiagnostics() != nullptr; }, 10000));

    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 99), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 20);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 77), 30);

    for (int i = 0; i < 3; ++i)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
        midi.clear();
    }

    auto diag = hostedDiagnostics();
    ASSERT_NE (diag, nullptr);
    EXPECT_EQ (diag->getIntAttribute ("notes"), 1);
    EXPECT_EQ (diag->getIntAttribute ("cc1"), 99);
    EXPECT_NEAR (diag->getIntAttribute ("pitch"), 12000, 2);
    EXPECT_EQ (diag->getIntAttribute ("pressure"), 77);
    instance->releaseResources();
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

// A host's track, mono or stereo: a -18 dBFS sine leaves the module, with nothing hosted, at the
// limiter's settled level (its make-up gain, 4.25 dB), never as silence.
TEST (Module, PassesAudioOnMonoAndStereoTracks)
{
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describeBundle (productBundle()), 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (instance->setBusesLayout (buses));
        instance->prepareToPlay (48000.0, 512);

        const auto channels = layout.size();
        const auto amplitude = juce::Decibels::decibelsToGain (-18.0f);
        juce::MidiBuffer midi;
        float lastPeak = 0.0f;
        int sample = 0;

        for (int block = 0; block < 200; ++block)
        {
            juce::AudioBuffer<float> buffer (channels, 512);

            for (int i = 0; i < 512; ++i, ++sample)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, i, amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) sample / 48000.0f));

            instance->processBlock (buffer, midi);
            lastPeak = buffer.getMagnitude (0, 0, 512);
        }

        EXPECT_NEAR (juce::Decibels::gainToDecibels (lastPeak), -13.75f, 0.3f);
        instance->releaseResources();
    }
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

// Run only by the case below, in a program of its own. A host that loads the same plug-in
// directly and beside the module: the plug-in's factory is last set up by the module's hosting,
// and the host releases that factory after it has unloaded the module (here at the end of the
// program, when the framework unloads the product first, as it was loaded first).
TEST (DISABLED_ModuleLifetime, HostReleasesAPluginAfterUnloadingTheModuleThatHostedIt)
{
    // The host loads the module first, then the plug-in directly, and the module then hosts the
    // same plug-in.
    juce::VST3PluginFormat format;
    juce::String error;
    auto module = format.createInstanceFromDescription (describeBundle (productBundle()), 44100.0, 512, error);
    ASSERT_NE (module, nullptr) << error;
    auto direct = format.createInstanceFromDescription (describeUserFixture ("VxTestEffect"), 44100.0, 512, error);
    ASSERT_NE (direct, nullptr) << error;

    juce::XmlElement vellmox ("VELLMOX");
    vellmox.addChildElement (describeUserFixture ("VxTestEffect").createXml().release());
    const auto hostBlock = hostStateBlock (vellmox);
    module->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        auto xml = componentStateXml (*module);
        auto* state = xml != nullptr ? xml->getChildByName ("STATE") : nullptr;
        return state != nullptr && state->getStringAttribute ("data").isNotEmpty();
    }, 10000));

    // Opening the module's editor reads the hosted plug-in's description, which hands the
    // plug-in's factory the module's hosting context.
    std::unique_ptr<juce::AudioProcessorEditor> editor (module->createEditor());
    ASSERT_NE (editor, nullptr);
    editor.reset();

    module.reset();
    direct.reset();
}

TEST (ModuleLifetime, APluginReleasedAfterTheModuleThatHostedItLeavesTheHostRunning)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ScannerChildProcess child;
    ASSERT_TRUE (child.start ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_ModuleLifetime.*" }));
    const auto output = child.readAllProcessOutput (120000);
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
    EXPECT_FALSE (child.endedBySignal()) << output;
    EXPECT_EQ (child.getExitCode(), 0) << output;
}
