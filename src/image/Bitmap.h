#pragma once

#include "image/Colour.h"
#include "image/Geometry.h"

#include <cstdint>
#include <vector>

namespace tabrovo {

// A picture in memory: 32-bit pixels, rows top-down with no padding. A pixel is stored as
// 0x00RRGGBB, so that its bytes in memory are blue, green, red and an unused fourth byte —
// the layout of X11 captures and of Qt's RGB32 images alike. An empty bitmap (0 x 0) stands
// for "no bitmap".
class Bitmap {
public:
    Bitmap() = default;
    // A bitmap of the given size filled with one colour; a size that is not positive in
    // both directions gives an empty bitmap.
    Bitmap(int width, int height, ColorRef fill = 0);

    // Gives the bitmap a new size, keeping its storage where it is large enough; the pixels'
    // contents are then unspecified. For pictures refilled again and again, such as captures.
    void Reshape(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Size GetSize() const { return {width_, height_}; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    // Pixel access; the caller keeps x and y within the picture.
    ColorRef GetPixel(int x, int y) const { return ToColorRef(Row(y)[x]); }
    void SetPixel(int x, int y, ColorRef colour) { Row(y)[x] = FromColorRef(colour); }

    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    std::uint32_t* Data() { return pixels_.data(); }
    const std::uint32_t* Data() const { return pixels_.data(); }

    static constexpr ColorRef ToColorRef(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
    }
    static constexpr std::uint32_t FromColorRef(ColorRef colour) {
        return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
    }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace tabrovo
