#pragma once

#include "image/Bitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tabrovo {

// The header at the start of a packed device-independent bitmap, field for field.
struct DibHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    // Positive: rows are stored bottom-up.
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t horizontalResolution = 0;
    std::int32_t verticalResolution = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};
static_assert(sizeof(DibHeader) == 40);

// An image held as one packed DIB block (header, palette, bottom-up rows padded to four
// bytes), so that the region operations index its rows directly. Bitmaps copied in from
// 32-bit pictures become 24-bit images: blue, green, red per pixel.
class DibImage {
public:
    explicit DibImage(int typeCode = 0);

    // Makes a new zero-palette image and returns its block, or null with the reason in
    // LastError(). Depths are rounded up to 1, 4, 8 or 24 bits per pixel.
    std::uint8_t* Create(int width, int height, int bitsPerPixel, int typeCode = 0);
    // Copies a picture in as a 24-bit image. Fails for an empty bitmap.
    bool CopyFromBitmapHandle(const Bitmap& bitmap);
    // A 32-bit copy of the image, or nothing when the image is empty.
    std::optional<Bitmap> ToBitmapHandle() const;
    void Clear();

    int Width() const { return block_ ? header_.width : 0; }
    int Height() const { return block_ ? header_.height : 0; }
    int Stride() const { return block_ ? stride_ : 0; }
    int BitsPerPixel() const { return block_ ? header_.bitsPerPixel : 0; }
    // Row 0 is the bottom row of the picture; a row outside the image gives null.
    std::uint8_t* RowBits(int row);
    const std::uint8_t* RowBits(int row) const;
    bool IsIndexed() const { return block_ && header_.coloursUsed != 0; }
    const DibHeader& Header() const { return header_; }
    // The palette entries (blue, green, red, 0 each) of an indexed image.
    const std::uint8_t* Palette() const;
    const std::string& LastError() const { return lastError_; }

private:
    std::unique_ptr<std::uint8_t[]> block_;
    DibHeader header_;
    int stride_ = 0;
    std::uint8_t* pixels_ = nullptr;
    int typeCode_ = 0;
    std::string lastError_;
};

// Row padding of a packed DIB: each row takes a multiple of four bytes.
constexpr int DibStride(int width, int bitsPerPixel) {
    return static_cast<int>(((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

} // namespace tabrovo
