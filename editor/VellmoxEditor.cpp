#include "editor/VellmoxEditor.h"

#include "editor/platform/EditorWindowing.h"
#include "engine/VellmoxProcessor.h"

#include <iterator>

using namespace juce;

VellmoxEditor::VellmoxEditor (VellmoxProcessor& p) : AudioProcessorEditor (p), processor (p)
{
    vellmox::prepareEditorWindowing();
    setLookAndFeel (&MonoLookAndFeel::getInstance());
    mainComponent = std::make_unique<MainComponent> (processor);
    mainComponent->onSizeRequest = [safe = Component::SafePointer<VellmoxEditor> (this)] (int w, int h)
    {
        if (auto* self = safe.getComponent())
            self->setContentSize (w, h, true);
    };
    addAndMakeVisible (*mainComponent);
    setResizable (true, true);
    setContentSize (mainComponent->contentWidth < 1 ? defaultWidth : mainComponent->contentWidth,
                    mainComponent->contentHeight < 1 ? defaultHeight : mainComponent->contentHeight, true);
}

VellmoxEditor::~VellmoxEditor()
{
    mainComponent.reset();
    setLookAndFeel (nullptr);
}

Point<int> VellmoxEditor::fitToDisplay (int w, int h, Rectangle<int> userArea)
{
    const auto s = jmin ((float) userArea.getHeight() / (float) jmax (1, h),
                         (float) userArea.getWidth() / (float) jmax (1, w), 1.0f);
    return { roundToInt ((float) w * s), roundToInt ((float) h * s) };
}

Point<int> VellmoxEditor::fitToDisplay (int w, int h)
{
    if (auto* display = Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return fitToDisplay (w, h, display->userArea);

    return { w, h };
}

void VellmoxEditor::setContentSize (int w, int h, bool applySize)
{
    contentWidth = jmax (1, w);
    contentHeight = jmax (1, h);

    // A native window embedded from the hosted plug-in follows no component transform: the
    // window is then fixed at the content size and tells the host it cannot be resized, so that
    // a host sizes its own window to the view instead of keeping the size it had.
    fixedSize = mainComponent != nullptr && mainComponent->hostedEditorIsNative();

    if (auto* constrainer = getConstrainer())
    {
        constrainer->setFixedAspectRatio ((double) contentWidth / (double) contentHeight);

        if (fixedSize)
        {
            constrainer->setSizeLimits (contentWidth, contentHeight, contentWidth, contentHeight);
        }
        else
        {
            const auto minW = jmax (1, roundToInt ((float) contentWidth * 0.5f));
            const auto minH = jmax (1, roundToInt ((float) contentHeight * 0.5f));
            const auto largest = fitToDisplay (2 * contentWidth, 2 * contentHeight);
            constrainer->setSizeLimits (minW, minH, jmax (minW, largest.x), jmax (minH, largest.y));
        }
    }

    const auto size = fixedSize ? Point<int> (contentWidth, contentHeight) : fitToDisplay (contentWidth, contentHeight);

    // The mode first, so that the host takes the size request as one from a view of that mode.
    const auto resizableByHost = ! fixedSize && ! hostDecidesResizingOnce();
    setResizable (resizableByHost, resizableByHost);

    if (applySize)
        setSize (size.x, size.y);

    resized();
}

bool VellmoxEditor::hostDecidesResizingOnce()
{
    // Ardour asks a view whether it can be resized only when it makes the view's window. A window
    // made resizable grows with a larger request and never shrinks to a smaller one (the view is
    // then given the window's size), while a window made fixed follows every request.
    return PluginHostType().isArdour();
}

void VellmoxEditor::resized()
{
    if (mainComponent == nullptr)
        return;

    mainComponent->setBounds (0, 0, contentWidth, contentHeight);

    // A window of no width or height keeps the last scale: a scale of 0 cannot be undone.
    if (getWidth() > 0 && getHeight() > 0)
    {
        const auto s = fixedSize ? 1.0f
                                 : jmin ((float) getWidth() / (float) contentWidth,
                                         (float) getHeight() / (float) contentHeight);
        lastTransform = AffineTransform::scale (s);
    }

    mainComponent->setTransform (lastTransform);
    mainComponent->placeEmbeddedWindows();
}
