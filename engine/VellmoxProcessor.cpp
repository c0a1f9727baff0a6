/*
 * Hosts one plug-in in a slot, sends each block through it, and saves the project as XML. The
 * saved block holds the hosted plug-in's description, its base64 state, the mutation intensity and
 * locks, and editor settings. Restores that arrive off the message thread, or behind earlier ones,
 * are queued to it, and until they are applied, saves return the newest queued block. A shared
 * liveness token lets queued restores detect that the processor is gone.
 */
#include "engine/VellmoxProcessor.h"

#include "engine/MessageThreadAccess.h"
#include "base/SafeXml.h"
#include "base/XmlChildren.h"
#include "engine/PluginPathRules.h"
#include "library/PluginScan.h"

#include <algorithm>

namespace
{
// The length of MemoryBlock::toBase64Encoding's text for a block of this many bytes.
size_t frameworkBase64Length (size_t bytes)
{
    // Digits of the count, a full stop, then four characters per three bytes: 100 bytes give 3 + 1
    // + 134 = 138.
    return (size_t) juce::String ((juce::uint64) bytes).length() + 1 + (bytes * 8 + 5) / 6;
}

// Whether a project's state may have this plug-in loaded: only a ".vst3" named by a plain
// absolute path below one of the folders the library scans (a link placed there is followed),
// and never one that the last scan's crash list names, directly or through a link.
bool mayLoadRestoredPlugin (const juce::String& path, juce::AudioPluginFormatManager& formats)
{
    juce::AudioPluginFormat* vst3 = nullptr;

    for (auto* format : formats.getFormats())
        if (format->getName() == "VST3")
            vst3 = format;

    if (vst3 == nullptr || ! isPluginPathInFolders (path, pluginFoldersOf (*vst3)))
        return false;

    juce::StringArray crashed;

    // A crash list that cannot be read refuses the load; any other result lets the check go on.
    if (readCrashList (userLibraryFolder().getChildFile (crashListFileName), crashed) == CrashListStatus::unreadable)
        return false;

    for (auto& entry : crashed)
        if (namesSamePlugin (entry, path))
            return false;

    return true;
}
} // namespace

VellmoxProcessor::VellmoxProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      liveness (std::make_shared<Liveness> (Liveness { this }))
{
    // The hosted plug-in's latency is reported to the host as this processor's own.
    pluginSlot.onLatencyChanged = [this] (int samples) { setLatencySamples (samples); };
    // A new hosted instance makes the old state text and the mutation history meaningless, so both
    // are dropped.
    pluginSlot.onInstanceChanged = [this] (juce::uint64 generation)
    {
        unresolvedStateBase64.clear();
        mutationEngine.setInstanceGeneration (generation);
    };
}

VellmoxProcessor::~VellmoxProcessor()
{
    const MessageThreadAccess access;
    // Cleared first, so restores still queued on the message thread find no processor and do
    // nothing.
    liveness->processor = nullptr;
    // The callbacks are removed before unloading, so nothing the slot reports while unloading
    // reaches a processor being destroyed.
    pluginSlot.onLatencyChanged = nullptr;
    pluginSlot.onInstanceChanged = nullptr;
    pluginSlot.unload();
}

const juce::String VellmoxProcessor::getName() const { return "Vellmox FX"; }

void VellmoxProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const MessageThreadAccess access;
    pluginSlot.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void VellmoxProcessor::releaseResources()
{
    const MessageThreadAccess access;
    pluginSlot.release();
}

void VellmoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    pluginSlot.process (buffer, midi);
}

double VellmoxProcessor::getTailLengthSeconds() const { return 0.0; }
bool VellmoxProcessor::acceptsMidi() const { return true; }
bool VellmoxProcessor::producesMidi() const { return false; }
bool VellmoxProcessor::isMidiEffect() const { return false; }
VellmoxProcessor::EditorLink VellmoxProcessor::editorLink;

// The editor comes from a factory in the static editorLink; without one, no editor is made.
juce::AudioProcessorEditor* VellmoxProcessor::createEditor() { return editorLink.createEditor ? editorLink.createEditor (*this) : nullptr; }
bool VellmoxProcessor::hasEditor() const { return true; }
int VellmoxProcessor::getNumPrograms() { return 1; }
int VellmoxProcessor::getCurrentProgram() { return 0; }
void VellmoxProcessor::setCurrentProgram (int) {}
const juce::String VellmoxProcessor::getProgramName (int) { return {}; }
void VellmoxProcessor::changeProgramName (int, const juce::String&) {}

bool VellmoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Only mono or stereo, with the input matching the output: stereo in with mono out is refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void VellmoxProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);

        // While restores are queued, a save returns the newest block handed in rather than state
        // that is not yet applied.
        if (pendingRestores > 0)
        {
            destination = pendingBlock;
            return;
        }
    }

    const MessageThreadAccess access;
    writeState (destination);
}

void VellmoxProcessor::writeState (juce::MemoryBlock& destination)
{
    // An open editor pushes its values through editorLink before they are read.
    if (mainComponent != nullptr && editorLink.pushState)
        editorLink.pushState (*mainComponent);

    const auto& limits = vellmox::hostStateXmlLimits;
    juce::XmlElement root ("VELLMOX");
    vellmox::XmlChildAppender children (root);

    if (hasHostedPlugin)
        children.add (hostedDescription.createXml());

    // Audio is held off while the hosted plug-in writes its state, and is resumed on every path
    // below.
    pluginSlot.suspendAudio();

    juce::String stateText;

    if (auto* plugin = pluginSlot.instance.get())
    {
        juce::MemoryBlock pluginState;

        try
        {
            plugin->getStateInformation (pluginState);
        }
        catch (...)
        {
            // A plug-in that throws while saving contributes no state.
            pluginState.reset();
        }

        // A state whose text alone would pass the reader's bound is left out unencoded.
        if (pluginState.getSize() > 0 && frameworkBase64Length (pluginState.getSize()) < limits.maxBytes)
            stateText = pluginState.toBase64Encoding();
    }
    else if (hasHostedPlugin)
    {
        // A plug-in that could not be loaded has its restored text written back as it came.
        stateText = unresolvedStateBase64;
    }

    pluginSlot.resumeAudio();

    auto* state = stateText.isNotEmpty() ? children.addNew ("STATE") : nullptr;

    if (state != nullptr)
        state->setAttribute ("data", stateText);

    stateText = {};

    auto* mutation = children.addNew ("MUTATION");
    mutation->setAttribute ("intensity", (double) mutationEngine.intensity);

    {
        // The reader keeps no more locks than this; the lowest are written.
        vellmox::XmlChildAppender locks (*mutation);
        // lockedIndices is ordered, so taking the first count entries writes the lowest indices.
        const auto count = std::min (mutationEngine.lockedIndices.size(), limits.maxChildrenPerElement);
        locks.reserve (count);
        auto index = mutationEngine.lockedIndices.begin();

        const juce::Identifier tag ("L"), attribute ("i");

        for (size_t i = 0; i < count; ++i, ++index)
            locks.addNew (tag)->setAttribute (attribute, *index);
    }

    auto* ui = children.addNew ("UI");
    ui->setAttribute ("colour", backgroundColour);
    ui->setAttribute ("w", editorWidth);
    ui->setAttribute ("h", editorHeight);
    children.finish();

    copyXmlToBinary (root, destination);

    // A block is one the reader takes back whole: when the plug-in's state takes the text past
    // the bound, the block goes without it, keeping the plug-in, the locks and the settings.
    if (state != nullptr && destination.getSize() > limits.maxBytes + 9)
    {
        // The check allows nine bytes over maxBytes, the wrapper's eight header bytes and its
        // closing zero byte; past that, STATE is dropped and the block is rebuilt without it.
        root.removeChildElement (state, true);
        copyXmlToBinary (root, destination);
    }
}

std::optional<RestoredState> VellmoxProcessor::readState (const void* data, int sizeInBytes)
{
    const auto xml = vellmox::parseXmlFromBinarySafely (data, sizeInBytes, vellmox::hostStateXmlLimits);

    // Blocks that fail to parse or carry another root tag give nothing, and the caller then leaves
    // the current state as it is.
    if (xml == nullptr || xml->getTagName() != "VELLMOX")
        return std::nullopt;

    RestoredState state;
    state.processor = this;

    // hasPlugin takes loadFromXml's result, so a PLUGIN element that does not load counts as none.
    if (auto* plugin = xml->getChildByName ("PLUGIN"))
        state.hasPlugin = state.description.loadFromXml (*plugin);

    if (auto* pluginState = xml->getChildByName ("STATE"))
        state.stateBase64 = pluginState->getStringAttribute ("data");

    if (auto* mutation = xml->getChildByName ("MUTATION"))
    {
        state.hasMutation = true;
        // The default matches MutationEngine::defaultIntensity; hasMutation is set even when the
        // attribute is missing.
        state.intensity = (float) vellmox::getFiniteDoubleAttribute (*mutation, "intensity", 0.05);

        for (auto* lock : mutation->getChildIterator())
            if (lock->hasTagName ("L"))
                state.lockedIndices.insert (lock->getIntAttribute ("i", -1));

        // Locks without a readable index were inserted as -1 and are removed here; other negative
        // values stay.
        state.lockedIndices.erase (-1);
    }

    if (auto* ui = xml->getChildByName ("UI"))
    {
        state.colour = ui->getIntAttribute ("colour", 0);
        state.width = ui->getIntAttribute ("w", 0);
        state.height = ui->getIntAttribute ("h", 0);
    }

    return state;
}

void VellmoxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readState (data, sizeInBytes);

    if (! state.has_value())
        return;

    bool applyNow = false;

    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        // On the message thread with nothing queued before it, apply at once; otherwise queue
        // behind earlier restores so that they are applied in the order they arrived.
        applyNow = juce::MessageManager::existsAndIsCurrentThread() && pendingRestores == 0;
    }

    // Applying here while restores wait would let an older queued one overwrite this newer state.
    if (applyNow)
        applyRestoredState (*state);
    else
        postRestore (std::move (*state), data, sizeInBytes);
}

void VellmoxProcessor::postRestore (RestoredState state, const void* data, int sizeInBytes)
{
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        ++pendingRestores;
        // pendingBlock always holds the newest block, which saves return until the queue drains.
        pendingBlock.replaceAll (data, (size_t) sizeInBytes);
    }

    // The lambda holds the shared token rather than this, so it can tell after destruction that
    // the processor is gone.
    auto token = liveness;
    const auto posted = juce::MessageManager::callAsync ([token, state]
    {
        if (auto* processor = token->processor)
        {
            processor->applyRestoredState (state);
            processor->finishPostedRestore();
        }
    });

    // The count is released before applying, so a save made during the apply writes live state
    // rather than the queued block.
    if (! posted)
    {
        // No message loop to post to: nothing else can be touching the instance.
        finishPostedRestore();
        applyRestoredState (state);
    }
}

void VellmoxProcessor::finishPostedRestore()
{
    const std::lock_guard<std::mutex> lock (pendingMutex);

    // The count never goes below zero, and the held block is released once the last queued restore
    // is done.
    if (--pendingRestores <= 0)
    {
        pendingRestores = 0;
        pendingBlock.reset();
    }
}

void VellmoxProcessor::applyRestoredState (const RestoredState& state)
{
    // Intensity is clamped to 0..1; once chosen, it stays chosen across restores.
    mutationEngine.intensity = juce::jlimit (0.0f, 1.0f, state.intensity);
    mutationEngine.intensityChosen = mutationEngine.intensityChosen || state.hasMutation;
    mutationEngine.lockedIndices = state.lockedIndices;
    backgroundColour = state.colour;
    editorWidth = state.width;
    editorHeight = state.height;

    unresolvedStateBase64.clear();

    if (state.hasPlugin)
    {
        if (onHostedInstanceWillChange)
            onHostedInstanceWillChange();

        juce::String error;
        bool loaded = false;

        // A path that fails the folder and crash-list checks is never loaded.
        if (mayLoadRestoredPlugin (state.description.fileOrIdentifier, pluginSlot.formatManager))
            loaded = pluginSlot.loadFromDescription (state.description, error);
        else
            pluginSlot.unload(); // as when the load fails: the slot is left empty

        // Also when the plug-in cannot be created here (not installed, broken, or not in a plug-in
        // folder): the project's description and state block are kept and written back as they
        // came by every save.
        hostedDescription = state.description;
        // hasHostedPlugin stays true even with an empty slot, which makes writeState fall back to
        // unresolvedStateBase64.
        hasHostedPlugin = true;

        if (! loaded)
        {
            // Set after the load attempt, since the onInstanceChanged handler clears it.
            unresolvedStateBase64 = state.stateBase64;
        }
        else
        {
            juce::MemoryBlock pluginState;

            // State text that fails the count and length checks is ignored, and the plug-in keeps
            // whatever state it loaded with.
            if (state.stateBase64.isNotEmpty() && vellmox::decodeFrameworkBase64 (state.stateBase64, pluginState))
            {
                pluginSlot.suspendAudio();

                try
                {
                    // Exceptions from the plug-in are swallowed so that audio is resumed.
                    pluginSlot.instance->setStateInformation (pluginState.getData(), (int) pluginState.getSize());
                }
                catch (...)
                {
                }

                pluginSlot.resumeAudio();
            }
        }
    }
    else
    {
        // A state without a plug-in clears the description, so the next save writes no PLUGIN
        // element.
        hasHostedPlugin = false;
        hostedDescription = juce::PluginDescription();
    }

    if (onStateRestored)
        onStateRestored();
}
