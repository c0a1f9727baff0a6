#include "editor/prefs/ColourPicker.h"

using namespace juce;

namespace
{
constexpr int gapToPointer = 18;

// Displays converts between physical pixels and the peers' coordinates, which are the
// desktop's multiplied by the global scale factor.
Point<int> physicalToDesktop (Point<int> physical)
{
    auto& desktop = Desktop::getInstance();
    const auto peer = desktop.getDisplays().physicalToLogical (physical.toFloat());
    return (peer / desktop.getGlobalScaleFactor()).roundToInt();
}

Rectangle<int> desktopToPhysical (Rectangle<int> area)
{
    auto& desktop = Desktop::getInstance();
    return desktop.getDisplays().logicalToPhysical (area.toFloat() * desktop.getGlobalScaleFactor()).toNearestInt();
}
constexpr int tickIntervalMs = 16;

// The running pick. It is deleted by the call posted at its end, or at framework shutdown,
// whichever comes first; pickGeneration tells a posted call whether its pick is still the one.
ColourPickTimer* activeColourPicker = nullptr;
std::uint64_t pickGeneration = 0;

// Deletes the running pick with the framework's other objects (the pick was made after the
// X11 connection it reads, so it goes first).
struct ActivePickHolder : public DeletedAtShutdown
{
    explicit ActivePickHolder (std::unique_ptr<ColourPickTimer> t) : timer (std::move (t)) {}
    ~ActivePickHolder() override
    {
        if (activeColourPicker == timer.get())
            activeColourPicker = nullptr;

        if (holder == this)
            holder = nullptr;
    }

    std::unique_ptr<ColourPickTimer> timer;
    static ActivePickHolder* holder;
};

ActivePickHolder* ActivePickHolder::holder = nullptr;

void postDeletionOfActivePick()
{
    MessageManager::callAsync ([generation = pickGeneration]
    {
        if (generation == pickGeneration && ActivePickHolder::holder != nullptr)
            delete ActivePickHolder::holder;
    });
}
} // namespace

String toHexCode (Colour c)
{
    return String::formatted ("#%02X%02X%02X", c.getRed(), c.getGreen(), c.getBlue());
}

//==============================================================================
MagnifierOverlay::MagnifierOverlay()
{
    setOpaque (false);
    setMouseCursor (MouseCursor::CrosshairCursor);
    setSize (width, height);
}

MagnifierOverlay::~MagnifierOverlay() = default;

bool captureScreenPatch (MagnifierOverlay& overlay, ScreenInput& input, Point<int> p)
{
    constexpr auto n = MagnifierOverlay::patchSize;
    std::vector<std::uint32_t> pixels;

    if (! input.readPixels ({ p.x - n / 2, p.y - n / 2, n, n }, pixels) || pixels.size() != (size_t) (n * n))
        return false;

    Image::BitmapData data (overlay.zoomImage, Image::BitmapData::writeOnly);

    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            data.setPixelColour (x, y, Colour (pixels[(size_t) (y * n + x)]).withAlpha ((uint8) 0xFF));

    return true;
}

Point<int> MagnifierOverlay::placementFor (Point<int> pointer, Rectangle<int> area)
{
    auto left = pointer.x + gapToPointer;
    if (pointer.x + gapToPointer + width > area.getRight())
        left = pointer.x - gapToPointer - width;

    auto top = pointer.y + gapToPointer;
    if (pointer.y + gapToPointer + height > area.getBottom())
        top = pointer.y - gapToPointer - height;

    return { jmax (left, area.getX()), jmax (top, area.getY()) };
}

bool MagnifierOverlay::showAt (Point<int> physical, ScreenInput& input)
{
    if (! captureScreenPatch (*this, input, physical))
        return false;

    sampledColour = zoomImage.getPixelAt (patchSize / 2, patchSize / 2).withAlpha ((uint8) 0xFF);

    const auto logical = physicalToDesktop (physical);

    if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForPoint (logical))
        setTopLeftPosition (placementFor (logical, display->userArea));
    else
        setTopLeftPosition (logical + Point<int> (gapToPointer, gapToPointer));

    repaint();
    return true;
}

void MagnifierOverlay::paint (Graphics& g)
{
    g.setColour (Colour (0xFF101018));
    g.fillEllipse (0.0f, 0.0f, 141.0f, 141.0f);

    {
        Graphics::ScopedSaveState clip (g);
        Path circle;
        circle.addEllipse (3.0f, 3.0f, 135.0f, 135.0f);
        g.reduceClipRegion (circle);

        g.setImageResamplingQuality (Graphics::lowResamplingQuality);
        g.drawImage (zoomImage, 3, 3, 135, 135, 0, 0, patchSize, patchSize);

        g.setColour (Colours::black.withAlpha (0.35f));
        for (int i = 12; i < 138; i += 9)
        {
            g.drawLine ((float) i, 3.0f, (float) i, 138.0f);
            g.drawLine (3.0f, (float) i, 138.0f, (float) i);
        }
    }

    g.setColour (Colours::white);
    g.drawRect (66, 66, 9, 9, 2);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawRect (67, 67, 7, 7, 1);

    g.setColour (Colour (0xFFE0E0F8).withAlpha (0.85f));
    g.drawEllipse (0.5f, 0.5f, 140.0f, 140.0f, 2.0f);

    g.setColour (Colour (0xF2101018));
    g.fillRoundedRectangle (15.5f, 146.0f, 110.0f, 28.0f, 14.0f);
    g.setColour (Colour (0x55FFFFFF));
    g.drawRoundedRectangle (16.0f, 146.5f, 109.0f, 27.0f, 14.0f, 1.0f);

    g.setColour (sampledColour);
    g.fillRoundedRectangle (23.5f, 151.0f, 18.0f, 18.0f, 3.0f);
    g.setColour (Colour (0x55FFFFFF));
    g.drawRoundedRectangle (24.0f, 151.5f, 17.0f, 17.0f, 3.0f, 1.0f);

    g.setColour (Colours::white.withAlpha (0.9f));
    g.setFont (Font (12.5f));
    g.drawText (toHexCode (sampledColour), Rectangle<int> (47, 146, 72, 28), Justification::centredLeft, false);
}

//==============================================================================
ColourPickTimer::ColourPickTimer (ResultCallback cb, std::unique_ptr<ScreenInput> in, const Component* req)
    : callback (std::move (cb)),
      input (std::move (in)),
      requester (const_cast<Component*> (req)),
      watchesRequester (req != nullptr)
{
    overlay = std::make_unique<MagnifierOverlay>();
    // The X11 peer cannot change always-on-top once it exists: set it first.
    overlay->setAlwaysOnTop (true);
    overlay->addToDesktop (ComponentPeer::windowIsTemporary | ComponentPeer::windowHasDropShadow);
    overlay->setVisible (true);
}

ColourPickTimer::~ColourPickTimer()
{
    overlay.reset();
    callback = nullptr;
    stopTimer();
}

void ColourPickTimer::timerCallback()
{
    tick();
}

Rectangle<int> ColourPickTimer::overlayPhysicalBounds() const
{
    return desktopToPhysical (overlay->getScreenBounds());
}

void ColourPickTimer::tick()
{
    if (ended || input == nullptr)
        return;

    if (watchesRequester && requester == nullptr)
    {
        abandon();
        return;
    }

    if (input->isEscapeDown())
    {
        finish (0);
        return;
    }

    const auto pointer = input->readPointer();

    // A screen this input cannot read gives no colour.
    if (! pointer.onScreen)
    {
        finish (0);
        return;
    }

    if (waitingForRelease)
    {
        // The press that started the pick is not a pick.
        if (pointer.leftDown)
            return;

        waitingForRelease = false;
        followPointer (pointer.position);
        return;
    }

    if (! (pointer.leftDown || pointer.leftPressed))
    {
        followPointer (pointer.position);
        return;
    }

    if (overlayPhysicalBounds().contains (pointer.position))
        return;

    // The press also reaches the window under the pointer, which may redraw at once: the pick is
    // what the magnifier showed when the press arrived, never a pixel read after it. Opaque even
    // for black, so a picked colour is never the 0 of a pick without a colour.
    finish (0xFF000000u | (overlay->sampledColour.getARGB() & 0x00FFFFFFu));
}

// A failed capture ends the pick without a colour, as Escape does.
void ColourPickTimer::followPointer (Point<int> position)
{
    if (! overlay->showAt (position, *input))
        finish (0);
}

void ColourPickTimer::finish (std::uint32_t result)
{
    auto cb = std::move (callback);
    callback = nullptr;
    abandon();

    if (cb)
        cb (result);
}

void ColourPickTimer::abandon()
{
    if (ended)
        return;

    ended = true;
    stopTimer();
    overlay.reset();
    callback = nullptr;
    input.reset();

    if (activeColourPicker == this)
        postDeletionOfActivePick();
}

//==============================================================================
void startScreenColourPick (ColourPickTimer::ResultCallback callback, const Component* requester,
                            std::unique_ptr<ScreenInput> input)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (activeColourPicker != nullptr)
        return;

    if (input == nullptr)
        input = ScreenInput::createForDesktop();

    if (input == nullptr)
    {
        // No display to pick from: the pick ends at once as cancelled.
        MessageManager::callAsync ([cb = std::move (callback)] { if (cb) cb (0); });
        return;
    }

    auto timer = std::make_unique<ColourPickTimer> (std::move (callback), std::move (input), requester);
    activeColourPicker = timer.get();
    ++pickGeneration;
    ActivePickHolder::holder = new ActivePickHolder (std::move (timer));
    activeColourPicker->startTimer (tickIntervalMs);
}

void cancelScreenColourPick()
{
    if (activeColourPicker != nullptr)
        activeColourPicker->abandon();
}

ColourPickTimer* getActiveColourPicker()
{
    return activeColourPicker;
}
