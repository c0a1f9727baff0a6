#include "editor/VellmoxEditor.h"

#include "engine/VellmoxProcessor.h"

VellmoxEditor::VellmoxEditor (VellmoxProcessor& p) : AudioProcessorEditor (p), mainComponent (p)
{
    addAndMakeVisible (mainComponent);
    setSize (defaultWidth, defaultHeight);
}

VellmoxEditor::~VellmoxEditor() = default;

void VellmoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181828));
}

void VellmoxEditor::resized()
{
    mainComponent.setBounds (getLocalBounds());
}
