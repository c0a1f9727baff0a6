#include "engine/MutationEngine.h"

#include <array>
#include <map>
#include <string>
#include <unordered_set>

namespace juce
{
// Each parameter's VST3 ParameterInfo::flags by ParamID; false when the instance is not a hosted
// VST3 plug-in. Defined in the framework's VST3 hosting, as patched by the build
// (cmake/patches/juce_audio_processors).
bool getVST3ParameterFlags (const AudioPluginInstance& instance, std::map<uint32, int32>& flagsByID);
}

const juce::StringArray MutationEngine::protectedParameterWords {
    "volume", "gain", "master", "level", "output",
    "dry/wet", "dry wet", "mix", "bypass", "enable",
    "on/off", "power", "mute", "midi cc", "cc "
};

namespace
{
// The plain setValue tells no host. The parameter's own listeners (a generic editor shown for
// the hosted plug-in; they live only inside this module) are told afterwards.
void applyValue (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValue (value);
    parameter.endChangeGesture();
    parameter.sendValueChangedMessageToListeners (value);
}

// Lower-case substring tests on UTF-8 bytes (the same answer as comparing characters): words
// are bucketed by their first byte, so a name is scanned once whatever the number of words.
class KeywordMatcher
{
public:
    explicit KeywordMatcher (const juce::StringArray& words)
    {
        for (const auto& word : words)
        {
            auto utf8 = word.toStdString();

            if (utf8.empty())
                matchesEverything = true;
            else
                buckets[(juce::uint8) utf8.front()].push_back (std::move (utf8));
        }
    }

    bool matches (const juce::AudioProcessorParameter& parameter) const
    {
        if (matchesEverything)
            return true;

        const auto name = parameter.getName (256);
        const auto* bytes = name.toRawUTF8();
        const auto length = name.getNumBytesAsUTF8();

        for (size_t i = 0; i < length; ++i)
        {
            // Beyond ASCII, lower-case the framework's way and search the result as it stands.
            if ((juce::uint8) bytes[i] >= 0x80)
            {
                const auto lower = name.toLowerCase();
                return search (lower.toRawUTF8(), lower.getNumBytesAsUTF8(), false);
            }
        }

        return search (bytes, length, true);
    }

private:
    static char fold (char c, bool toLower) noexcept
    {
        return (toLower && c >= 'A' && c <= 'Z') ? (char) (c + ('a' - 'A')) : c;
    }

    bool search (const char* name, size_t length, bool toLower) const noexcept
    {
        for (size_t i = 0; i < length; ++i)
        {
            for (const auto& word : buckets[(juce::uint8) fold (name[i], toLower)])
            {
                if (word.size() > length - i)
                    continue;

                size_t k = 1;

                while (k < word.size() && fold (name[i + k], toLower) == word[k])
                    ++k;

                if (k == word.size())
                    return true;
            }
        }

        return false;
    }

    std::array<std::vector<std::string>, 256> buckets;
    bool matchesEverything = false;
};

// The VST3 ParameterInfo flags of parameters that no host may change.
constexpr juce::int32 vst3ReadOnly = 1 << 1;
constexpr juce::int32 vst3Hidden = 1 << 4;

// The parameters, by index, that a host may write: for a VST3 plug-in all but those it marks
// read-only or hidden (matched by ParamID); where no flags can be read, the automatable ones.
std::vector<bool> findWritableParameters (const juce::AudioPluginInstance& instance)
{
    const auto& parameters = instance.getParameters();
    std::vector<bool> writable ((size_t) parameters.size(), false);
    std::map<juce::uint32, juce::int32> flagsByID;
    const auto haveFlags = juce::getVST3ParameterFlags (instance, flagsByID);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        auto canWrite = parameter->isAutomatable();

        if (haveFlags)
        {
            if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
            {
                const auto id = hosted->getParameterID();

                if (id.isNotEmpty() && id.containsOnly ("0123456789"))
                {
                    const auto found = flagsByID.find ((juce::uint32) id.getLargeIntValue());

                    if (found != flagsByID.end())
                        canWrite = (found->second & (vst3ReadOnly | vst3Hidden)) == 0;
                }
            }
        }

        writable[(size_t) i] = canWrite;
    }

    return writable;
}

const KeywordMatcher& protectedWords()
{
    static const KeywordMatcher matcher (MutationEngine::protectedParameterWords);
    return matcher;
}
} // namespace

int MutationEngine::mutate (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr || instance->getParameters().isEmpty())
        return 0;

    recordStep (instance);

    int changed = 0;
    const auto& parameters = instance->getParameters();
    const auto& protection = protectedWords();

    const auto writable = findWritableParameters (*instance);

    for (int i = 0; i < parameters.size(); ++i)
    {
        if (lockedIndices.count (i) != 0 || ! writable[(size_t) i])
            continue;

        auto* parameter = parameters.getUnchecked (i);

        if (protection.matches (*parameter))
            continue;

        randomStep (*parameter);
        ++changed;
    }

    return changed;
}

int MutationEngine::mutateMatching (juce::AudioPluginInstance* instance, const juce::StringArray& keywords)
{
    if (instance == nullptr || keywords.isEmpty() || instance->getParameters().isEmpty())
        return 0;

    recordStep (instance);

    const KeywordMatcher matcher (keywords);
    int changed = 0;
    const auto& parameters = instance->getParameters();

    const auto writable = findWritableParameters (*instance);

    for (int i = 0; i < parameters.size(); ++i)
    {
        if (lockedIndices.count (i) != 0 || ! writable[(size_t) i])
            continue;

        auto* parameter = parameters.getUnchecked (i);

        if (! matcher.matches (*parameter))
            continue;

        randomStep (*parameter);
        ++changed;
    }

    return changed;
}

void MutationEngine::undo (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr || undoStack.empty())
        return;

    pushLimited (redoStack, captureSnapshot (instance));
    applySnapshot (*instance, undoStack.back());
    undoStack.pop_back();
}

void MutationEngine::redo (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr || redoStack.empty())
        return;

    pushLimited (undoStack, captureSnapshot (instance));
    applySnapshot (*instance, redoStack.back());
    redoStack.pop_back();
}

ParameterSnapshot MutationEngine::captureSnapshot (juce::AudioPluginInstance* instance)
{
    ParameterSnapshot snapshot;

    if (instance == nullptr)
        return snapshot;

    const auto& parameters = instance->getParameters();
    snapshot.entries.reserve ((size_t) parameters.size());

    for (auto* parameter : parameters)
        snapshot.entries.push_back ({ parameter, parameter->getValue() });

    return snapshot;
}

void MutationEngine::setInstanceGeneration (juce::uint64 generation)
{
    if (generation == historyGeneration)
        return;

    historyGeneration = generation;
    undoStack.clear();
    redoStack.clear();
}

void MutationEngine::recordStep (juce::AudioPluginInstance* instance)
{
    pushLimited (undoStack, captureSnapshot (instance));
    redoStack.clear();
}

void MutationEngine::randomStep (juce::AudioProcessorParameter& parameter)
{
    const auto old = parameter.getValue();
    const auto r = random.nextFloat();

    // Single precision, in this order: sum, difference, product, sum (the build forbids fused
    // multiply-add, so the rounding is the same everywhere).
    const float x = ((r + r) - 1.0f) * intensity + old;

    applyValue (parameter, x < 0.0f ? 0.0f : juce::jmin (1.0f, x));
}

void MutationEngine::pushLimited (std::vector<ParameterSnapshot>& stack, ParameterSnapshot snapshot)
{
    stack.push_back (std::move (snapshot));

    if ((int) stack.size() > maxHistory)
        stack.erase (stack.begin());
}

void MutationEngine::applySnapshot (const juce::AudioPluginInstance& instance, const ParameterSnapshot& snapshot)
{
    const auto& parameters = instance.getParameters();
    const auto writable = findWritableParameters (instance);
    std::unordered_set<const juce::AudioProcessorParameter*> blocked;

    for (int i = 0; i < parameters.size(); ++i)
        if (! writable[(size_t) i])
            blocked.insert (parameters.getUnchecked (i));

    for (const auto& entry : snapshot.entries)
        if (entry.parameter != nullptr && blocked.count (entry.parameter) == 0)
            applyValue (*entry.parameter, entry.value);
}
