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
    // whatever the display's depth; parts off the screen read black. False for an empty
    // rectangle or when the display cannot be read. The target's storage is reused, so that
    // a picture taken again and again costs no allocation.
    virtual bool CaptureInto(const Rect& rect, Bitmap& target) = 0;

    // The same into a new picture; nothing on failure.
    std::optional<Bitmap> Capture(const Rect& rect) {
        Bitmap picture;
        if (!CaptureInto(rect, picture)) {
            return std::nullopt;
        }
        return picture;
    }
    // The display's depth: 8 for a palette display, 16, or 24 for one that stores 32 bits
    // per pixel.
    virtual int Depth() const = 0;
};

} // namespace tabrovo
