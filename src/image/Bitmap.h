#pragma once

#include "image/Colour.h"
#include "image/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tabrovo {

// A picture in memory: 32-bit pixels, rows top-down with no padding. A pixel is stored as
// 0x00RRGGBB, so that its bytes in memory are blue, green, red and a fourth byte — the
// layout of X11 captures and of Qt's RGB32 images alike. The fourth byte carries nothing:
// pictures made here keep it zero, and a capture may leave whatever the display server
// wrote there, so every reader ignores it. An empty bitmap (0 x 0) stands for "no bitmap".
//
// The pixels normally live in memory of the bitmap's own; a capture may instead hand the
// bitmap memory it shares with the display server, which saves copying every pixel once
// more. Copies of a bitmap always get memory of their own.
class Bitmap {
public:
    Bitmap() = default;
    // A bitmap of the given size filled with one colour; a size that is not positive in
    // both directions gives an empty bitmap.
    Bitmap(int width, int height, ColorRef fill = 0);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() = default;

    // Gives the bitmap a new size in memory of its own, keeping that memory where it is
    // large enough; the pixels' contents are then unspecified. For pictures refilled again
    // and again, such as captures.
    void Reshape(int width, int height);
    // Makes `storage`, which holds width x height pixels and is kept alive by the pointer,
    // the bitmap's pixels.
    void Adopt(int width, int height, std::shared_ptr<std::uint32_t> storage);
    // The adopted storage, or null when the pixels are the bitmap's own.
    const std::shared_ptr<std::uint32_t>& AdoptedStorage() const { return adopted_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    Size GetSize() const { return {width_, height_}; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    // Pixel access; the caller keeps x and y within the picture.
    ColorRef GetPixel(int x, int y) const { return ToColorRef(Row(y)[x]); }
    void SetPixel(int x, int y, ColorRef colour) { Row(y)[x] = FromColorRef(colour); }

    std::uint32_t* Row(int y) { return data_ + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return data_ + static_cast<std::size_t>(y) * width_; }
    std::uint32_t* Data() { return data_; }
    const std::uint32_t* Data() const { return data_; }

    static constexpr ColorRef ToColorRef(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
    }
    static constexpr std::uint32_t FromColorRef(ColorRef colour) {
        return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
    }

    // Equal when of the same size with the same colours, the fourth bytes aside.
    friend bool operator==(const Bitmap& a, const Bitmap& b);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> own_;
    std::shared_ptr<std::uint32_t> adopted_;
    std::uint32_t* data_ = nullptr;
};

} // namespace tabrovo
