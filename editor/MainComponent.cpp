#include "editor/MainComponent.h"

#include "engine/VellmoxProcessor.h"

MainComponent::MainComponent (VellmoxProcessor& p) : processor (p)
{
    processor.mainComponent = this;
    processor.onStateRestored = [this] { refreshFromProcessor(); };
}

MainComponent::~MainComponent()
{
    processor.onStateRestored = nullptr;
    processor.mainComponent = nullptr;
}

void MainComponent::pushStateToProcessor()
{
    processor.editorWidth = getWidth();
    processor.editorHeight = getHeight();
}

void MainComponent::refreshFromProcessor()
{
    repaint();
}
