#pragma once

#include "image/Bitmap.h"
#include "image/Colour.h"
#include "image/Geometry.h"
#include "platform/BitmapResources.h"
#include "platform/ScreenCapture.h"

#include <cstdint>
#include <vector>

namespace tabrovo {

// The captured game area and every reference image the board compares with it. Pixels are
// kept as the game logic addresses them: 4 bytes each (blue, green, red, unused), rows
// bottom-up, so that pixel (x, y) starts at byte 4 * (x + width * (height - 1 - y)).
class CExtBitmap {
public:
    // Colours DrawTransparent uses when it converts the mask.
    ColorRef textColour = 0x000000;
    ColorRef backgroundColour = 0xFFFFFF;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Loads numbered bitmap `id`; false when the program has none by that id.
    bool LoadFromResource(int id, const BitmapResources& resources);
    // Takes a picture (a capture of the screen); false for an empty one.
    bool Attach(const Bitmap& bitmap);
    // Captures a screen rectangle (right and bottom exclusive). Negative edges are clipped
    // to the screen's; an empty result fails and leaves the object empty. The display's
    // depth is reported whatever happens after it is known; the pixels are always 32-bit.
    bool CaptureScreenRect(const Rect& rect, int& bitsPerPixel, ScreenCapture& capture);
    // The colour of pixel (x, y), or 0 when the linear index falls outside the buffer. The
    // test is on the index, so an x outside the row reads a neighbouring row: callers keep x
    // within the image.
    ColorRef PixelAt(int x, int y) const;
    Size GetSize() const { return {width, height}; }
    // Empties the object; true when it held an image.
    bool Destroy();
    bool HasImage() const { return !pixels_.empty(); }
    // The pixel buffer itself, bottom row first.
    const std::vector<std::uint8_t>& Buffer() const { return pixels_; }
    // The image as a top-down picture (empty when there is none).
    Bitmap ToBitmap() const;

    // Whether this reference lies in `other` with its top-left pixel at (x, y): every pixel
    // that is not exactly `maskColour` must lie within `largestDistance` (straight-line RGB
    // distance, inclusive) of the pixel under it. A reference of mask pixels only matches
    // nothing.
    bool MatchAt(const CExtBitmap& other, int x, int y, ColorRef maskColour,
                 double largestDistance) const;

    // How far this reference is from `other` at (x, y) by MatchAt's measure, all pixels
    // compared: the distance of the worst pixel, and how many lie beyond `largestDistance`.
    // MatchAt says yes exactly when `compared` > 0 and `differing` is 0. Slower than MatchAt,
    // which stops at the first pixel too far; for telling a user how close a reading came.
    struct Distance {
        double largest = 0;
        int differing = 0;
        int compared = 0;
    };
    Distance DistanceAt(const CExtBitmap& other, int x, int y, ColorRef maskColour,
                        double largestDistance) const;

private:
    ColorRef PixelAtWide(std::int64_t x, std::int64_t y) const;

    std::vector<std::uint8_t> pixels_;
};

} // namespace tabrovo
