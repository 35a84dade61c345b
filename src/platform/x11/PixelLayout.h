#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <xcb/xcb.h>

namespace tabrovo {

// How the root window's pixels are laid out in a ZPixmap image.
struct PixelLayout {
    int depth = 0;
    int bitsPerPixel = 0;
    int scanlinePad = 32;
    bool msbFirst = false;
    // Pixels are colour map indices rather than colour channels.
    bool indexed = false;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    std::size_t Stride(int width) const {
        const std::size_t bits = static_cast<std::size_t>(width) * bitsPerPixel;
        const std::size_t pad = static_cast<std::size_t>(scanlinePad);
        return (bits + pad - 1) / pad * pad / 8;
    }
    bool Readable() const {
        return indexed ? bitsPerPixel == 8 && depth <= 8
                       : bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    }
    // Whether a pixel read as a native 32-bit word is already 0x??RRGGBB.
    bool IsNativeRgb32() const {
        return !indexed && bitsPerPixel == 32 &&
               msbFirst == (std::endian::native == std::endian::big) && redMask == 0xFF0000u &&
               greenMask == 0xFF00u && blueMask == 0xFFu;
    }
};

// The layout of the screen's root window, from the server's setup.
PixelLayout RootPixelLayout(const xcb_setup_t& setup, const xcb_screen_t& screen);

// An 8-bit level from a 16-bit X colour channel, rounded.
std::uint32_t Level8(std::uint16_t value);

// Copies a ZPixmap image of `width` x `height` into `target` at `at`, as 0x00RRGGBB pixels.
// `palette` holds the colours of an indexed display. False when the image is shorter than
// its size says or the layout is one this cannot read.
bool CopyImage(std::span<const std::uint8_t> image, const PixelLayout& layout,
               std::span<const std::uint32_t> palette, int width, int height, Bitmap& target,
               Point at);

} // namespace tabrovo
