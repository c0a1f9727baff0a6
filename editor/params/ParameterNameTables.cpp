/*
 * Holds the fixed keyword groups, the map from parameter name to group title, and the default lock
 * keywords. The name map is parsed once, on first use, from the CSV embedded in the binary.
 * Parsing begins only after the bytes pass a UTF-8 check. Each later line is split at its first
 * two commas and keyed by its lower-cased name. The keyword tables are plain lists, and the order
 * of their entries is the order in which they are matched.
 */
#include "editor/params/ParameterNameTables.h"

#include "VellmoxBinaryData.h"

#include "base/DirectoryListing.h"

#include <cstring>
#include <limits>
#include <mutex>

using namespace juce;

namespace
{
// Adds each word in the order given, which becomes the order in which the keywords are tried.
StringArray makeList (std::initializer_list<const char*> words)
{
    StringArray list;

    for (auto* w : words)
        list.add (w);

    return list;
}

// Built when the module loads, before any editor exists.
const std::vector<ParamGroupDef> groupDefs {
    { "MASTER & VOLUME", makeList ({ "bypass", "on/off", "on / off", "enable", "input", "output", " in", " out",
                                     "onoff", " on", " off", "main", "master", "level", "mix", "power" }) },
    { "PAN/WIDTH", makeList ({ "pan", "stereo", "width" }) },
    { "MOD WHEEL / PITCH BEND", makeList ({ "mod wheel", "pitch bend", "aftertouch", "modulation", "wheel", "bend" }) },
    { "VOICE / POLY", makeList ({ "mono", "voice mode", "polyphony" }) },
    { "PITCH / TUNE", makeList ({ "pitch", "tune", "fine", "coarse", "octave", "semi", "detune", "transpose", "cent",
                                  "drift", "key track", "spread", "bend range" }) },
    { "PORTAMENTO", makeList ({ "porta", "glide" }) },
    { "FILTER", makeList ({ "filter", "cutoff", "resonance", "notch" }) },
    { "FX", makeList ({ "fx", "reverb", "delay", "echo", "chorus", "flanger", "phaser", "compressor", "distort",
                        "overdrive", "saturat", "bitcrush", "tremolo", "vibrato", "shimmer", "cabinet", "cab ", "amp ",
                        "drive" }) },
    { "ARP / CLIP", makeList ({ "arp", "clip player" }) },
    { "LFO / MOD", makeList ({ "lfo", "mod" }) },
    { "SYNTH", makeList ({ "sub osc", "env", "noise", "unison", "osc", "wave", "pulse", "saw", "sine" }) },
};
} // namespace

const std::vector<ParamGroupDef>& paramGroupDefs()
{
    return groupDefs;
}

namespace
{
void readCsvLines (const String& csvText, ParameterGroupCsvMap& map)
{
    auto lines = StringArray::fromLines (csvText);

    // Starting at 1 skips the header line, so text that is only a header adds nothing.
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference (i);

        if (line.isEmpty())
            continue;

        const int firstComma = line.indexOfChar (',');

        if (firstComma < 0)
            continue;

        // The search begins after the first comma; the subgroup between the two commas is never
        // read.
        const int secondComma = line.indexOfChar (firstComma + 1, ',');

        if (secondComma < 0)
            continue;

        const auto group = line.substring (0, firstComma).trim();
        // Everything after the second comma is the name, so a name may contain commas:
        // "FX,Delay,Time, L" gives the name "Time, L".
        const auto name = line.substring (secondComma + 1).trim();

        if (group.isEmpty() || name.isEmpty())
            continue;

        // This assigns rather than inserts, so a later line for the same lower-case name
        // overwrites the earlier group.
        map[name.toLowerCase().toStdString()] = group.toStdString();
    }
}
} // namespace

void loadParameterGroupCsv (const char* utf8, size_t sizeInBytes, ParameterGroupCsvMap& map)
{
    // The framework's text walks trust a lead byte's length: check the bytes before any walk.
    if (utf8 == nullptr || sizeInBytes > (size_t) std::numeric_limits<int>::max()
        || ! vellmox::isValidUtf8 (utf8, sizeInBytes))
        return;

    // The size limit checked above keeps this int cast from cutting the length short.
    readCsvLines (String::fromUTF8 (utf8, (int) sizeInBytes), map);
}

void loadParameterGroupCsv (const String& csvText, ParameterGroupCsvMap& map)
{
    // std::strlen measures only up to the first zero byte, so the check covers the text before any
    // embedded zero.
    const auto* raw = csvText.toRawUTF8();

    if (vellmox::isValidUtf8 (raw, std::strlen (raw)))
        readCsvLines (csvText, map);
}

const ParameterGroupCsvMap& parameterGroupCsvMap()
{
    // The lambda runs once, on the first call; concurrent first callers wait for that single
    // initialisation.
    static const ParameterGroupCsvMap map = []
    {
        ParameterGroupCsvMap m;
        // Reserves room for 20000 entries up front, so filling the map rehashes less.
        m.reserve (20000);
        // Embedded data that fails the UTF-8 check leaves the map empty rather than partly filled.
        loadParameterGroupCsv (VellmoxBinary::parameter_groups_csv, (size_t) VellmoxBinary::parameter_groups_csvSize, m);
        return m;
    }();

    return map;
}

const StringArray& defaultLockKeywords()
{
    // The list is built on the first call and shared by every later one.
    static const StringArray words = makeList ({
        "bypass", "enable", "on/off", "on / off", "power", "mute", "master", "volume", "output", "gain", "level",
        "mix", "dry/wet", "dry wet", "master pitch", "master tune", "transpose", "tempo", "bpm", "midi channel",
        "midi note", "midi cc", "preset", "program", "patch", "polyphony", "voice count", "voice mode",
        "poly mode", "mono mode", "mono", "portamento mode", "portamento auto", "portamento force",
        "portamento poly", "porta always", "glide mode", "glide active", "arp active", "arp on", "arp off",
        "arp enable", "arp rate", "arp tempo", "arp sync", "chord mode", "chord active", "unison on",
        "unison off", "activate unison", "legato", "key track", "seq steps", "sequencer step", "num steps",
        "pattern select", "pattern mode" });
    return words;
}
