#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"

#include <optional>

namespace tabrovo {

// Pixels of the screen.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The rectangle (screen coordinates, right and bottom exclusive) as 32-bit pixels,
    // whatever the display's depth; parts off the screen read black. Nothing for an empty
    // rectangle or when the display cannot be read.
    virtual std::optional<Bitmap> Capture(const Rect& rect) = 0;
    // Bits per pixel of the display.
    virtual int Depth() const = 0;
};

} // namespace tabrovo
