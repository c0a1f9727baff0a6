#pragma once

#include "editor/prefs/ColourPicker.h"

#include <memory>

namespace vellmox
{
class DesktopX11;

// The picker's screen input through a connection of the caller's, which outlives the input.
std::unique_ptr<ScreenInput> createScreenInputFor (DesktopX11& desktop);
} // namespace vellmox
