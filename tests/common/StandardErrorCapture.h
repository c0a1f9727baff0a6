#pragma once

// Everything the process writes to its standard error while a capture lives, whichever library
// writes it (tests/common/<platform>/StandardErrorCapture*.cpp).
#include <juce_core/juce_core.h>

namespace vellmox::test
{
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture (const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator= (const StandardErrorCapture&) = delete;

    // Restores the standard error and returns what was written meanwhile.
    juce::String finish();

private:
    juce::File file;
    int saved = -1;
    void* savedHandle = nullptr;
};
} // namespace vellmox::test
