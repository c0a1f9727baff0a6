/*
 * Gives the framework a new processor each time it asks.
 */
#include "engine/VellmoxProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellmoxProcessor();
}
