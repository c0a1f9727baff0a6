#pragma once

#include <juce_core/juce_core.h>

// One parameter's place in a saved grouping: group, subgroup and the parameter's name.
struct ParameterGroupEntry
{
    juce::String group;
    juce::String subgroup;
    juce::String parameter;

    bool operator== (const ParameterGroupEntry& other) const
    {
        return group == other.group && subgroup == other.subgroup && parameter == other.parameter;
    }
};
