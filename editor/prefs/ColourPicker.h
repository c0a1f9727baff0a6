#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The screen colour picker: a round magnifier follows the pointer and shows the 15 x 15 screen
// pixels around it enlarged; a left press anywhere outside the magnifier picks the colour the
// magnifier shows then (the pixel under the pointer at its last tick), Escape cancels. The
// result is an opaque 0xFFRRGGBB colour, or 0 for a pick that ends without a colour:
// cancelled, the screen unreadable, or the pointer on another screen.
// Message thread only.

// "#RRGGBB" in upper case, as the magnifier and the preferences show a colour.
juce::String toHexCode (juce::Colour colour);

// What a pick reads of the desktop on each tick. Positions are physical screen pixels.
class ScreenInput
{
public:
    virtual ~ScreenInput() = default;

    struct Pointer
    {
        juce::Point<int> position;
        bool leftDown = false;    // the user's left button held now
        bool leftPressed = false; // a press of it went down since the last read, however short
        bool onScreen = true;     // false: on another screen, which this input cannot read
    };

    virtual bool isEscapeDown() = 0;
    virtual Pointer readPointer() = 0;
    // Opaque 0xFFRRGGBB pixels row by row; cells outside the screen are black. False when the
    // screen could not be read (the pixels are then not valid).
    virtual bool readPixels (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels) = 0;

    // The desktop's own input through the platform (editor/x11, editor/win32); nullptr without
    // a display.
    static std::unique_ptr<ScreenInput> createForDesktop();
};

class MagnifierOverlay : public juce::Component
{
public:
    static constexpr int width = 141, height = 174;
    static constexpr int patchSize = 15; // screen pixels per side; the pointer's is the centre

    MagnifierOverlay();
    ~MagnifierOverlay() override;

    // Captures the patch around a physical screen position, samples its centre, moves the
    // overlay beside the pointer and repaints; false (and nothing changed) when the screen
    // could not be read.
    bool showAt (juce::Point<int> physicalPosition, ScreenInput& input);

    // The overlay's top-left corner for a pointer (both logical): 18 pixels right of and below
    // the pointer, or the same distance left of or above it where it would leave the user area;
    // never left of or above the user area's origin.
    static juce::Point<int> placementFor (juce::Point<int> pointer, juce::Rectangle<int> userArea);

    void paint (juce::Graphics&) override;

    juce::Image zoomImage { juce::Image::RGB, patchSize, patchSize, true };
    juce::Colour sampledColour { 0xFF808080 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MagnifierOverlay)
};

// Fills the overlay's zoomImage with the patch centred on a physical screen position; false
// (and the image unchanged) when the screen could not be read.
bool captureScreenPatch (MagnifierOverlay& overlay, ScreenInput& input, juce::Point<int> physicalPosition);

// One running pick: a 16 ms timer whose ticks follow the pointer until a press or Escape.
class ColourPickTimer : public juce::Timer
{
public:
    using ResultCallback = std::function<void (std::uint32_t)>;

    // requester: the pick ends without calling back once this component is gone (may be null).
    ColourPickTimer (ResultCallback callback, std::unique_ptr<ScreenInput> input,
                     const juce::Component* requester);
    ~ColourPickTimer() override;

    void timerCallback() override;

    // One tick of the pick (what the timer runs).
    void tick();

    // Ends the pick without calling back.
    void abandon();

    bool hasEnded() const noexcept { return ended; }
    MagnifierOverlay* getOverlay() const noexcept { return overlay.get(); }

private:
    void finish (std::uint32_t result);
    void followPointer (juce::Point<int> physicalPosition);
    juce::Rectangle<int> overlayPhysicalBounds() const;

    ResultCallback callback;
    std::unique_ptr<MagnifierOverlay> overlay;
    bool waitingForRelease = true;

    std::unique_ptr<ScreenInput> input;
    juce::Component::SafePointer<juce::Component> requester;
    bool watchesRequester = false;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPickTimer)
};

// Starts a pick, or does nothing while one runs (the new callback is then dropped, never
// called). The callback is called once with the result (0: no colour), unless the requester is
// deleted, the framework shuts down or cancelScreenColourPick runs first; then the pick ends
// silently.
// Without input the desktop's own is used; without a display the pick ends at once with 0.
void startScreenColourPick (ColourPickTimer::ResultCallback callback,
                            const juce::Component* requester = nullptr,
                            std::unique_ptr<ScreenInput> input = {});

// Ends a running pick without calling back.
void cancelScreenColourPick();

// The running pick, or nullptr: it stays set until the call posted at its end has deleted it.
ColourPickTimer* getActiveColourPicker();
