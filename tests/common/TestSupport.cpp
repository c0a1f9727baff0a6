/*
 * Helpers the tests share for locating the fixture and product bundles, loading them through the
 * real VST3 format, pumping the message loop, and reading or dismissing what tests check.
 * createFixture builds on describeFixture, which builds on describeBundle. When no plug-in is
 * found, a non-fatal failure is recorded and an empty description or null instance is returned, so
 * the test can go on. Bundle paths come from the build-time folders VELLMOX_FIXTURE_DIR and
 * VELLMOX_PRODUCT_DIR.
 */
#include "tests/common/TestSupport.h"

#include "tests/common/TestPlatform.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

namespace vellmox::test
{
juce::File fixtureBundle (const juce::String& name)
{
    return juce::File (VELLMOX_FIXTURE_DIR).getChildFile (name + ".vst3");
}

juce::File productBundle()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3");
}

juce::PluginDescription describeBundle (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The format is given the file that loadablePluginFile picks for the bundle, not necessarily
    // the bundle folder itself.
    format.findAllTypesForFile (found, loadablePluginFile (bundle).getFullPathName());

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle.getFullPathName();
        return {};
    }

    // A copy of the first description is returned; the array owns and frees the originals.
    return *found.getFirst();
}

juce::PluginDescription describeFixture (const juce::String& name)
{
    return describeBundle (fixtureBundle (name));
}

juce::PluginDescription describeUserFixture (const juce::String& name)
{
    return describeBundle (userFixtureBundle (name));
}

std::unique_ptr<juce::AudioPluginInstance> createFixture (const juce::String& name, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    juce::String error;
    auto instance = manager.createPluginInstance (describeFixture (name), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not create " << name << ": " << error;
        return {};
    }

    // Buses are enabled and the rate and block size set before prepareToPlay, so the fixture
    // prepares for its full layout at the requested settings.
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

bool runMessageLoopUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    // The deadline comes from the millisecond counter: a counter of 1000 and a timeoutMs of 5000
    // give an end of 6000.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        // Past the deadline the predicate is asked once more, so a condition met during the last
        // dispatch still counts as success.
        if (juce::Time::getMillisecondCounter() > end)
            return predicate();

        // Dispatching in 5 ms slices lets the predicate be rechecked often.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::vector<float> valuesOf (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    // Names, cut to 256 characters, must match exactly; when names repeat, the first match in
    // parameter order wins.
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256) == name)
            return parameter;

    return nullptr;
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}
juce::StringArray dismissAlerts()
{
    juce::StringArray titles;
    auto* modal = juce::ModalComponentManager::getInstance();

    // At most 10 rounds run, so an alert that keeps reopening cannot hold the test forever.
    for (int guard = 0; guard < 10 && modal->getNumModalComponents() > 0; ++guard)
    {
        // Index 0 is the topmost modal component, which is why titles come topmost first.
        auto* top = modal->getModalComponent (0);
        titles.add (top->getName());
        top->exitModalState (0);
        // Before the next round, this waits up to the default 5 seconds for the top component to
        // change, since leaving the modal state may complete on the message loop.
        runMessageLoopUntil ([&] { return modal->getModalComponent (0) != top; });
    }

    return titles;
}

// Only the name pointer is stored, not a copy, so it must outlive this object, as a string literal
// does.
ScopedEnvironment::ScopedEnvironment (const char* n, const juce::String& value) : name (n)
{
    platform::setEnvironment (name, value.toRawUTF8());
}

ScopedEnvironment::~ScopedEnvironment()
{
    platform::unsetEnvironment (name);
}
} // namespace vellmox::test
