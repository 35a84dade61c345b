/*
 * Builds and converts packed DIB blocks held in one allocation: a 40-byte header, a zeroed palette
 * for 1, 4 or 8 bits per pixel, then bottom-up rows padded to DibStride. Create sets every cached
 * field (header_, stride_, pixels_) at once, and CopyFromBitmapHandle fills a 24-bit image from a
 * picture. ToBitmapHandle turns either layout back into a top-down 32-bit Bitmap, and RowBits and
 * Palette index into the block while it exists.
 */
#include "image/DibImage.h"

#include <cstring>
#include <limits>
#include <new>

namespace tabrovo {
namespace {

// 96 dots per inch, in pixels per metre.
constexpr std::int32_t kPixelsPerMetre = 3780;
constexpr std::uint64_t kMaxMemory = 256000000;
constexpr int kHeaderSize = 40;

// Rounds a requested depth up to the next supported one, for example 2 to 4 and 32 to 24; zero or
// negative depths become 1.
int NormalisedDepth(int bitsPerPixel) {
    if (bitsPerPixel <= 1) {
        return 1;
    }
    if (bitsPerPixel <= 4) {
        return 4;
    }
    if (bitsPerPixel <= 8) {
        return 8;
    }
    return 24;
}

std::uint32_t PaletteSize(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

DibImage::DibImage(int typeCode) : typeCode_(typeCode) {}

// Clears first, so any failure below leaves an empty image; lastError_ keeps its old text after a
// success.
std::uint8_t* DibImage::Create(int width, int height, int bitsPerPixel, int typeCode) {
    Clear();
    if (width <= 0 || height <= 0) {
        lastError_ = "DibImage::Create : width and height must be greater than zero";
        return nullptr;
    }
    const int bits = NormalisedDepth(bitsPerPixel);
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    // The first test keeps the product from overflowing; e.g. 1000 by 1000 at 24 bits gives
    // 24,000,000 / 256 = 93,750, well under the limit.
    if (pixels > std::numeric_limits<std::uint64_t>::max() / bits ||
        pixels * bits / 256 > kMaxMemory) {
        lastError_ = "DIBIMAGE_MAX_MEMORY exceeded";
        return nullptr;
    }

    DibHeader header;
    header.width = width;
    header.height = height;
    header.bitsPerPixel = static_cast<std::uint16_t>(bits);
    header.coloursUsed = PaletteSize(bits);
    // E.g. width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per row; at 1 bit it gives 4.
    const int stride = DibStride(width, bits);
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(stride) * height;
    header.imageSize = static_cast<std::uint32_t>(imageBytes);
    header.horizontalResolution = kPixelsPerMetre;
    header.verticalResolution = kPixelsPerMetre;
    typeCode_ = typeCode;

    const std::uint64_t paletteBytes = 4ULL * header.coloursUsed;
    const std::uint64_t total = kHeaderSize + paletteBytes + imageBytes;
    // The pixel rows are left as they come: every caller writes all of them.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]);
    if (!block) {
        lastError_ = "DibImage::Create can't allocate memory";
        return nullptr;
    }
    std::memcpy(block.get(), &header, kHeaderSize);
    // Every palette entry starts as 0, 0, 0, 0; a 24-bit image has no palette, so nothing is
    // written here.
    std::memset(block.get() + kHeaderSize, 0, paletteBytes);
    block_ = std::move(block);
    header_ = header;
    stride_ = stride;
    // With no palette, pixels_ begins right after the header.
    pixels_ = block_.get() + kHeaderSize + paletteBytes;
    return block_.get();
}

bool DibImage::CopyFromBitmapHandle(const Bitmap& bitmap) {
    Clear();
    if (bitmap.IsEmpty()) {
        return false;
    }
    // A picture is 32-bit, which the image keeps as 24 bits per pixel.
    if (Create(bitmap.Width(), bitmap.Height(), 32, 0) == nullptr) {
        return false;
    }
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* source = bitmap.Row(y);
        // Picture row y goes to DIB row height - 1 - y, because DIB rows run bottom-up.
        std::uint8_t* target = RowBits(height - 1 - y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t pixel = source[x];
            // The low byte of the 32-bit pixel is written first, giving the blue, green, red order
            // of the header's layout.
            target[3 * x] = static_cast<std::uint8_t>(pixel);
            target[3 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
            target[3 * x + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
    }
    return true;
}

std::optional<Bitmap> DibImage::ToBitmapHandle() const {
    if (!block_) {
        return std::nullopt;
    }
    const int width = header_.width;
    const int height = header_.height;
    const int bits = header_.bitsPerPixel;
    const std::uint8_t* palette = Palette();
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = RowBits(height - 1 - y);
        std::uint32_t* target = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t blue = 0;
            std::uint8_t green = 0;
            std::uint8_t red = 0;
            if (bits == 24) {
                blue = source[3 * x];
                green = source[3 * x + 1];
                red = source[3 * x + 2];
            } else {
                // Indexed pixels are packed from the most significant bit of each byte.
                const int bitOffset = x * bits;
                // E.g. 4 bits at x = 3: bitOffset 12, byte 1, shift 0, so the low nibble; 1 bit at
                // x = 0 takes bit 7.
                const int shift = 8 - bits - bitOffset % 8;
                const int index = (source[bitOffset / 8] >> shift) & ((1 << bits) - 1);
                blue = palette[4 * index];
                green = palette[4 * index + 1];
                red = palette[4 * index + 2];
            }
            target[x] = static_cast<std::uint32_t>(blue | (green << 8) | (red << 16));
        }
    }
    return bitmap;
}

void DibImage::Clear() {
    // header_ and stride_ keep their values, but every accessor checks block_ first and so reports
    // an empty image.
    block_.reset();
    pixels_ = nullptr;
}

std::uint8_t* DibImage::RowBits(int row) {
    if (!block_ || row < 0 || row >= header_.height) {
        return nullptr;
    }
    return pixels_ + static_cast<std::ptrdiff_t>(row) * stride_;
}

const std::uint8_t* DibImage::RowBits(int row) const {
    // The non-const overload only computes a pointer, so sharing it does not change the object.
    return const_cast<DibImage*>(this)->RowBits(row);
}

const std::uint8_t* DibImage::Palette() const {
    // The palette starts right after the header; for a 24-bit image this is the first pixel row.
    return block_ ? block_.get() + kHeaderSize : nullptr;
}

} // namespace tabrovo
