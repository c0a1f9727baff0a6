#include "editor/VellmoxEditor.h"

#include "editor/x11/FrameworkDisplay.h"
#include "engine/VellmoxProcessor.h"

#include <iterator>

using namespace juce;

VellmoxEditor::VellmoxEditor (VellmoxProcessor& p) : AudioProcessorEditor (p), processor (p)
{
    vellmox::protectFrameworkDisplay();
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

    if (applySize && size != Point<int> (getWidth(), getHeight()) && getParentComponent() != nullptr)
    {
        // Inside a host. Some hosts (Ardour) keep a view's last size request as the least size
        // of their resizable window and take a new request only from a view that cannot be
        // resized, while they resize the window itself only for one that can. So the new size
        // is asked for as a fixed view first, and confirmed once the host has taken it. The host
        // tells nothing when it has: the confirmation comes after a pause, and twice more after
        // longer ones for a host whose loop was busy (a confirmed size is asked again in vain).
        setResizable (false, false);
        setSize (size.x, size.y);
        confirmationsLeft = (int) std::size (confirmationDelaysMs);
        startTimer (confirmationDelaysMs[0]);
    }
    else
    {
        if (applySize)
            setSize (size.x, size.y);

        if (! isTimerRunning())
            setResizable (! fixedSize, ! fixedSize);
    }

    resized();
}

void VellmoxEditor::timerCallback()
{
    stopTimer();

    if (--confirmationsLeft > 0)
        startTimer (confirmationDelaysMs[std::size (confirmationDelaysMs) - (size_t) confirmationsLeft]);

    // The same size again, now from a view that the host may resize.
    setResizable (true, ! fixedSize);

    if (auto* parent = getParentComponent())
        parent->parentSizeChanged();

    setResizable (! fixedSize, ! fixedSize);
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
