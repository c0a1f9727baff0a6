#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>
#include <vector>

// The fixed tables that sort and pre-lock parameters by their names.

// One keyword group: its header title and its lower-case keywords in match order.
struct ParamGroupDef
{
    juce::String title;
    juce::StringArray keywords;
};

// The 11 keyword groups in the order in which they are tried.
const std::vector<ParamGroupDef>& paramGroupDefs();

// Lower-case parameter name -> group title, from the embedded parameter_groups.csv.
using ParameterGroupCsvMap = std::unordered_map<std::string, std::string>;

// The embedded name table, loaded once per process on first use (thread-safe).
const ParameterGroupCsvMap& parameterGroupCsvMap();

// Fills the map from the text of a name table: a header line, then "group,subgroup,name"
// lines. Malformed lines are skipped; a later line for the same name wins.
// Text that is not valid UTF-8 is not read at all.
void loadParameterGroupCsv (const juce::String& csvText, ParameterGroupCsvMap& map);
void loadParameterGroupCsv (const char* utf8, size_t sizeInBytes, ParameterGroupCsvMap& map);

// The words that lock a parameter on every fresh load when its lower-case name contains one.
const juce::StringArray& defaultLockKeywords();
