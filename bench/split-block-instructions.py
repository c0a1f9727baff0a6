#!/usr/bin/env python3
"""Instructions per block of ModuleHostingPassThroughVsDirect, split by where they are spent.

Reads a callgrind profile of that benchmark taken with --separate-callers=4 (see README.md):
    python3 bench/split-block-instructions.py callgrind.out
The module and the fixtures each carry their own copy of the framework, so the same function
names occur several times; the caller contexts tell the copies apart.
"""
import re
import subprocess
import sys

HOST_BLOCK = "juce::VST3PluginInstance::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)'"
CLIENT = "non-virtual thunk to juce::JuceVST3Component::process"
MODULE_SIDE = "(anonymous namespace)::processThroughModule"
DIRECT_SIDE = "(anonymous namespace)::DirectPlusLimiter::process"


def read_contexts(profile):
    """Inclusive instructions and calls of every function context."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller", "--threshold=100", profile],
                          capture_output=True, text=True, check=True).stdout
    contexts, calls = {}, 0

    for line in text.splitlines():
        match = re.match(r"\s*([\d,]+) \([^)]*\)\s+([<*])\s+(.*)$", line)

        if not match:
            if not line.strip():
                calls = 0
            continue

        cost = int(match.group(1).replace(",", ""))

        if match.group(2) == "<":
            count = re.search(r"\(([\d,]+)x\)", match.group(3))
            calls += int(count.group(1).replace(",", "")) if count else 0
        else:
            name = re.sub(r" \[[^\]]*\]$", "", match.group(3)).replace("???:", "")
            total = contexts.setdefault(name, [0, 0])
            total[0] += cost
            total[1] += calls
            calls = 0

    return contexts


def main():
    contexts = read_contexts(sys.argv[1])

    def find(first, *parts):
        hits = [v for k, v in contexts.items() if k.startswith(first) and all(p in k for p in parts)]

        if len(hits) != 1:
            sys.exit("expected one context %s %s, found %d" % (first, parts, len(hits)))

        return hits[0]

    module, blocks = find(HOST_BLOCK + MODULE_SIDE)
    client, _ = find(CLIENT, "'" + HOST_BLOCK + MODULE_SIDE)
    ours, _ = find("VellmoxProcessor::processBlock")
    hosted, _ = find(HOST_BLOCK + "HostedPluginSlot::process")
    limiter, _ = find("OutputLimiter::process", "'HostedPluginSlot::process")
    collector, _ = find("juce::MidiMessageCollector::removeNextBlockOfMessages", "'HostedPluginSlot::process")
    direct, direct_blocks = find(DIRECT_SIDE)
    direct_host, _ = find(HOST_BLOCK + DIRECT_SIDE)
    direct_client, _ = find(CLIENT, "'" + HOST_BLOCK + DIRECT_SIDE)

    rows = [
        ("module side, whole block", module, blocks),
        ("  measuring host (framework's VST3 hosting)", module - client, blocks),
        ("  framework's VST3 client in the module", client - ours, blocks),
        ("  our processBlock and slot", ours - hosted - limiter - collector, blocks),
        ("  our call of the MIDI collector", collector, blocks),
        ("  pass-through hosted inside (framework's hosting and client)", hosted, blocks),
        ("  output limiter", limiter, blocks),
        ("direct side, whole block", direct, direct_blocks),
        ("  measuring host (framework's VST3 hosting)", direct_host - direct_client, direct_blocks),
        ("  pass-through (framework's VST3 client)", direct_client, direct_blocks),
        ("  limiter", direct - direct_host, direct_blocks),
    ]

    print("blocks per side: %d, %d" % (blocks, direct_blocks))

    for label, value, count in rows:
        print("%-64s %9.0f" % (label, value / count))

    print("ratio of instructions per block %.4f" % ((module / blocks) / (direct / direct_blocks)))


if __name__ == "__main__":
    main()
