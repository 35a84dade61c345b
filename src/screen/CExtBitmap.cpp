/*
 * Holds one picture in the game logic's byte layout and compares reference pictures with it.
 * Attach turns a top-down picture into bottom-up 4-byte pixels; LoadFromResource and
 * CaptureScreenRect both end in Attach, so every buffer is filled the same way. PixelAt reads back
 * through that layout, and MatchAt and DistanceAt walk a reference's own pixels, reading the
 * target at an offset and measuring each pair by straight-line RGB distance.
 */
#include "screen/CExtBitmap.h"

#include <algorithm>
#include <cmath>

namespace tabrovo {

namespace {

// The straight-line distance of two colours in RGB, the measure a reference's tolerance is in.
double ColourDistance(ColorRef seen, ColorRef reference) {
    // For example, a seen colour (13, 4, 0) against a reference (10, 0, 0) gives sqrt(9 + 16 + 0)
    // = 5.
    const double red = RedOf(seen) - RedOf(reference);
    const double green = GreenOf(seen) - GreenOf(reference);
    const double blue = BlueOf(seen) - BlueOf(reference);
    return std::sqrt(red * red + green * green + blue * blue);
}

} // namespace

bool CExtBitmap::LoadFromResource(int id, const BitmapResources& resources) {
    const auto bitmap = resources.LoadBitmap(id);
    return bitmap && Attach(*bitmap);
}

bool CExtBitmap::Attach(const Bitmap& bitmap) {
    // Emptying first means a failed Attach leaves no stale image behind, with width and height
    // both 0.
    Destroy();
    if (bitmap.IsEmpty()) {
        return false;
    }
    width = bitmap.Width();
    height = bitmap.Height();
    pixels_.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* target = pixels_.data();
    // Source rows are taken from the last one up, so buffer row 0 is the picture's bottom row;
    // each pixel is stored lowest byte first, then a zero byte.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            *target++ = static_cast<std::uint8_t>(row[x]);
            *target++ = static_cast<std::uint8_t>(row[x] >> 8);
            *target++ = static_cast<std::uint8_t>(row[x] >> 16);
            *target++ = 0;
        }
    }
    return true;
}

bool CExtBitmap::CaptureScreenRect(const Rect& rect, int& bitsPerPixel, ScreenCapture& capture) {
    Destroy();
    if (rect.IsEmpty()) {
        return false;
    }
    // Only negative edges are clipped, to 0: {-5, 10, 20, 30} becomes {0, 10, 20, 30}.
    const Rect clamped{std::max(rect.left, 0), std::max(rect.top, 0), std::max(rect.right, 0),
                       std::max(rect.bottom, 0)};
    if (clamped.Width() <= 0 || clamped.Height() <= 0) {
        return false;
    }
    // The depth is set before the capture, so the caller has it even when the capture then fails.
    bitsPerPixel = capture.Depth();
    const auto pixels = capture.Capture(clamped);
    // A picture of any other size than the clipped rectangle is refused, so width and height
    // always describe the rectangle asked for.
    return pixels && pixels->GetSize() == Size{clamped.Width(), clamped.Height()} &&
           Attach(*pixels);
}

ColorRef CExtBitmap::PixelAt(int x, int y) const {
    return PixelAtWide(x, y);
}

// Positions are widened so that an offset added to a far-away position cannot overflow.
ColorRef CExtBitmap::PixelAtWide(std::int64_t x, std::int64_t y) const {
    if (pixels_.empty()) {
        return 0;
    }
    // Width 3, height 2: pixel (1, 0) has index 1 + 3 * 1 = 4, byte 16, in the buffer's second
    // (top) row.
    const std::int64_t index = x + static_cast<std::int64_t>(width) * (height - 1 - y);
    const std::int64_t byte = 4 * index;
    // The pixel's colour bytes byte to byte + 2 must lie inside the buffer; outside it the colour
    // reads as 0.
    if (byte < 0 || byte > 4 * static_cast<std::int64_t>(width) * height - 3) {
        return 0;
    }
    const std::uint8_t* pixel = pixels_.data() + byte;
    return MakeColorRef(pixel[2], pixel[1], pixel[0]);
}

bool CExtBitmap::Destroy() {
    const bool held = !pixels_.empty();
    pixels_.clear();
    // Besides emptying the buffer, this asks the vector to give its memory back.
    pixels_.shrink_to_fit();
    width = 0;
    height = 0;
    return held;
}

Bitmap CExtBitmap::ToBitmap() const {
    if (pixels_.empty()) {
        return {};
    }
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // PixelAt undoes the bottom-up layout, so the copy comes out top-down.
            bitmap.SetPixel(x, y, PixelAt(x, y));
        }
    }
    return bitmap;
}

bool CExtBitmap::MatchAt(const CExtBitmap& other, int x, int y, ColorRef maskColour,
                         double largestDistance) const {
    bool compared = false;
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            const ColorRef reference = PixelAt(j, i);
            // Mask pixels are neither compared nor counted.
            if (reference == maskColour) {
                continue;
            }
            if (ColourDistance(other.PixelAtWide(static_cast<std::int64_t>(x) + j,
                                                 static_cast<std::int64_t>(y) + i),
                               reference) > largestDistance) {
                // A distance exactly equal to largestDistance still matches; target pixels outside
                // `other` read as black.
                return false;
            }
            compared = true;
        }
    }
    // Stays false when every pixel was mask, so such a reference matches nowhere.
    return compared;
}

CExtBitmap::Distance CExtBitmap::DistanceAt(const CExtBitmap& other, int x, int y,
                                            ColorRef maskColour, double largestDistance) const {
    Distance distance;
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            const ColorRef reference = PixelAt(j, i);
            if (reference == maskColour) {
                continue;
            }
            const double d = ColourDistance(other.PixelAtWide(static_cast<std::int64_t>(x) + j,
                                                              static_cast<std::int64_t>(y) + i),
                                            reference);
            distance.largest = std::max(distance.largest, d);
            // Keeps going past failing pixels, so `largest` is the worst over every non-mask
            // pixel; an all-mask reference gives all zeros.
            distance.differing += d > largestDistance ? 1 : 0;
            ++distance.compared;
        }
    }
    return distance;
}

} // namespace tabrovo
