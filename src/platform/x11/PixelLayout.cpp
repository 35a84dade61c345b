/*
 * Converts X server image bytes into 0x00RRGGBB pixels of a Bitmap. RootPixelLayout gathers what
 * reading needs from the connection setup: the root screen's depth, byte order, bits per pixel and
 * scanline pad, and the root visual's class and colour masks. CopyImage then places a width by
 * height image into the target at a given point. A layout that reports native 32-bit RGB is copied
 * in a single pass. Any other layout is read pixel by pixel in the server's byte order, and each
 * pixel is either looked up in the palette or scaled channel by channel.
 */
#include "platform/x11/PixelLayout.h"

#include <cstring>

namespace tabrovo {
namespace {

// One colour channel of a TrueColor pixel, scaled to 8 bits.
class Channel {
public:
    // The shift is the mask's trailing zeros and the maximum is the mask shifted down. For a
    // 16-bit red mask 0xF800 this gives a shift of 11 and a maximum of 31. A zero mask leaves the
    // maximum at 0.
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), maximum_(mask >> shift_) {}

    std::uint32_t Level(std::uint32_t pixel) const {
        if (maximum_ == 0) {
            return 0;
        }
        const std::uint32_t value = (pixel & mask_) >> shift_;
        // This rounds to the nearest level, so a value of 16 out of 31 gives (4080 + 15) / 31 =
        // 132. Returning early on a zero maximum avoids dividing by zero.
        return maximum_ == 0xFF ? value : (value * 255 + maximum_ / 2) / maximum_;
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint32_t maximum_;
};

std::uint32_t ReadPixel(const std::uint8_t* bytes, int count, bool msbFirst) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < count; ++i) {
        // With the least significant byte first, the bytes {0x12, 0x34} give 0x3412.
        pixel = (pixel << 8) | bytes[msbFirst ? i : count - 1 - i];
    }
    return pixel;
}

} // namespace

PixelLayout RootPixelLayout(const xcb_setup_t& setup, const xcb_screen_t& screen) {
    PixelLayout layout;
    layout.depth = screen.root_depth;
    layout.msbFirst = setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto format = xcb_setup_pixmap_formats_iterator(&setup); format.rem;
         xcb_format_next(&format)) {
        // When several formats match the root depth, the last one sets bits per pixel and padding.
        if (format.data->depth == screen.root_depth) {
            layout.bitsPerPixel = format.data->bits_per_pixel;
            layout.scanlinePad = format.data->scanline_pad;
        }
    }
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen.root_visual) {
                continue;
            }
            // DirectColor is read through its masks like TrueColor. Every other class goes through
            // the palette.
            layout.indexed = visual.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                             visual.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR;
            layout.redMask = visual.data->red_mask;
            layout.greenMask = visual.data->green_mask;
            layout.blueMask = visual.data->blue_mask;
        }
    }
    return layout;
}

std::uint32_t Level8(std::uint16_t value) {
    // This rounds a 16-bit level to 8 bits, so 65535 gives 255 and 32768 gives 128.
    return (value * 255u + 32767u) / 65535u;
}

bool CopyImage(std::span<const std::uint8_t> image, const PixelLayout& layout,
               std::span<const std::uint32_t> palette, int width, int height, Bitmap& target,
               Point at) {
    const std::size_t stride = layout.Stride(width);
    // An image shorter than height rows of the stride writes nothing and returns false.
    if (!layout.Readable() || image.size() < stride * static_cast<std::size_t>(height)) {
        return false;
    }
    if (layout.IsNativeRgb32()) {
        // One pass that copies and clears the unused top byte, so that each pixel of the
        // shared segment is read once.
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = target.Row(at.y + y) + at.x;
            const std::uint8_t* source = image.data() + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
                row[x] = pixel & 0x00FFFFFFu;
            }
        }
        return true;
    }
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    const Channel red(layout.redMask);
    const Channel green(layout.greenMask);
    const Channel blue(layout.blueMask);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = image.data() + stride * static_cast<std::size_t>(y);
        std::uint32_t* row = target.Row(at.y + y) + at.x;
        for (int x = 0; x < width; ++x, source += bytesPerPixel) {
            const std::uint32_t pixel = ReadPixel(source, bytesPerPixel, layout.msbFirst);
            if (layout.indexed) {
                // An index past the end of the palette becomes black.
                row[x] = pixel < palette.size() ? palette[pixel] : 0;
            } else {
                row[x] = (red.Level(pixel) << 16) | (green.Level(pixel) << 8) | blue.Level(pixel);
            }
        }
    }
    return true;
}

} // namespace tabrovo
