/*
 * Fills VellmoxProcessor's shared editorLink with two callbacks: one builds a VellmoxEditor for a
 * processor, the other pushes a MainComponent's state to its processor.
 */
#include "plugin/EditorLink.h"

#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"

#include <mutex>

void linkEditorToProcessors()
{
    // Once: a host may make its first instances on several threads.
    static std::once_flag linked;

    std::call_once (linked, []
    {
        // The editor is made with new and handed to whoever calls this callback.
        VellmoxProcessor::editorLink.createEditor = [] (VellmoxProcessor& processor) -> juce::AudioProcessorEditor*
        {
            return new VellmoxEditor (processor);
        };
        VellmoxProcessor::editorLink.pushState = [] (MainComponent& main) { main.pushStateToProcessor(); };
    });
}
