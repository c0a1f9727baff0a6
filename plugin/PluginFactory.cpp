/*
 * Creates each plugin instance, linking the editor callbacks before the processor is built.
 */
#include "engine/VellmoxProcessor.h"
#include "plugin/EditorLink.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    linkEditorToProcessors();
    return new VellmoxProcessor();
}
