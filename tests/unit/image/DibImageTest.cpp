/*
 * Tests DibImage, which holds a packed device-independent bitmap in one block: a 40-byte header,
 * then a zeroed palette of four bytes per colour for indexed depths, then pixel rows stored
 * bottom-up and padded to a multiple of four bytes. Create normalises the requested depth and lays
 * out that block. A failing Create leaves its reason in LastError and empties the image.
 * CopyFromBitmapHandle and ToBitmapHandle convert to and from Bitmap, and Clear empties the image.
 */
#include "image/DibImage.h"

#include <cstring>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// One Create request and the layout it should produce; expectedColours is the palette size, zero
// for direct-colour depths.
struct CreateCase {
    int width;
    int height;
    int bits;
    int expectedBits;
    int expectedStride;
    std::uint32_t expectedColours;
};

TEST(DibImageTest, CreateNormalisesDepthAndPadsRows) {
    // Depths 32 and 16 become 24, and 0 becomes 1. The stride is width x bits rounded up to whole
    // bytes, then to a multiple of four: 7 x 24 bits = 21 bytes, padded to 24; 33 x 1 bit = 5
    // bytes, padded to 8.
    const CreateCase cases[] = {
        {10, 10, 32, 24, 32, 0}, {1, 1, 24, 24, 4, 0},  {5, 1, 24, 24, 16, 0},
        {10, 10, 8, 8, 12, 256}, {9, 3, 1, 1, 4, 2},    {33, 2, 0, 1, 8, 2},
        {3, 3, 4, 4, 4, 16},     {7, 2, 16, 24, 24, 0},
    };
    for (const CreateCase& c : cases) {
        // Labels every assertion below with the case, since the loop reuses them all.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.bits));
        DibImage image;
        const std::uint8_t* block = image.Create(c.width, c.height, c.bits);
        ASSERT_NE(block, nullptr) << image.LastError();
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.BitsPerPixel(), c.expectedBits);
        EXPECT_EQ(image.Stride(), c.expectedStride);
        EXPECT_EQ(image.IsIndexed(), c.expectedColours != 0);

        // The block starts with the header exactly as a packed DIB has it.
        DibHeader header;
        // Copied out rather than read through a cast, so the block's alignment does not matter.
        std::memcpy(&header, block, sizeof header);
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.planes, 1);
        EXPECT_EQ(header.bitsPerPixel, c.expectedBits);
        EXPECT_EQ(header.compression, 0u);
        // imageSize counts padded rows: 10 rows of 32 bytes give 320.
        EXPECT_EQ(header.imageSize, static_cast<std::uint32_t>(c.expectedStride * c.height));
        EXPECT_EQ(header.horizontalResolution, 3780);
        EXPECT_EQ(header.verticalResolution, 3780);
        EXPECT_EQ(header.coloursUsed, c.expectedColours);
        EXPECT_EQ(header.coloursImportant, 0u);

        // The palette follows the header, zeroed; the rows follow the palette.
        for (std::uint32_t i = 0; i < 4 * c.expectedColours; ++i) {
            ASSERT_EQ(block[40 + i], 0);
        }
        // Row 0 starts right after the palette, at 40 + 4 x colours, e.g. 40 + 1024 for 8 bits.
        EXPECT_EQ(image.RowBits(0), block + 40 + 4 * c.expectedColours);
        EXPECT_EQ(image.RowBits(c.height - 1),
                  image.RowBits(0) + static_cast<std::ptrdiff_t>(c.height - 1) * c.expectedStride);
        // Indices outside 0..height-1 give null rather than a pointer past the block.
        EXPECT_EQ(image.RowBits(c.height), nullptr);
        EXPECT_EQ(image.RowBits(-1), nullptr);
    }
}

TEST(DibImageTest, CreateFailuresLeaveTheReasonAndAnEmptyImage) {
    // Non-positive sizes fail the size check; huge sizes fail the memory limit, including ones
    // whose byte count cannot fit in an int.
    const std::tuple<int, int, const char*> cases[] = {
        {0, 5, "DibImage::Create : width and height must be greater than zero"},
        {5, 0, "DibImage::Create : width and height must be greater than zero"},
        {-3, 5, "DibImage::Create : width and height must be greater than zero"},
        {100000, 100000, "DIBIMAGE_MAX_MEMORY exceeded"},
        {2147483647, 2147483647, "DIBIMAGE_MAX_MEMORY exceeded"},
    };
    for (const auto& [width, height, reason] : cases) {
        DibImage image;
        // Each case starts from a filled 4 x 4 image, so the checks show that failure also
        // discards old contents.
        ASSERT_NE(image.Create(4, 4, 24), nullptr);
        EXPECT_EQ(image.Create(width, height, 24), nullptr);
        EXPECT_EQ(image.LastError(), reason);
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Height(), 0);
        EXPECT_EQ(image.RowBits(0), nullptr);
        EXPECT_FALSE(image.ToBitmapHandle());
    }
}

TEST(DibImageTest, MaxMemoryIsCheckedWithoutOverflow) {
    // width x height x bits / 256 may not pass 256000000.
    DibImage image;
    // 65536 x 1000001 x 1 / 256 = 256000256, just over the limit; the product alone passes 32
    // bits, so it must be computed without wrapping.
    EXPECT_EQ(image.Create(65536, 1000001, 1), nullptr);
    EXPECT_EQ(image.LastError(), "DIBIMAGE_MAX_MEMORY exceeded");
    // 65536 x 43691 x 24 / 256 = 268437504, also over.
    EXPECT_EQ(image.Create(65536, 43691, 24), nullptr);
    EXPECT_EQ(image.LastError(), "DIBIMAGE_MAX_MEMORY exceeded");
    // 4000 x 3000 x 24 / 256 = 1125000, well within the limit.
    EXPECT_NE(image.Create(4000, 3000, 24), nullptr) << image.LastError();
}

TEST(DibImageTest, CopiesA32BitPictureInAs24BitBottomUpRows) {
    Bitmap picture(2, 3);
    picture.SetPixel(0, 0, MakeColorRef(10, 20, 30)); // top-left
    picture.SetPixel(1, 0, MakeColorRef(40, 50, 60));
    picture.SetPixel(0, 2, MakeColorRef(70, 80, 90)); // bottom-left
    picture.SetPixel(1, 2, MakeColorRef(100, 110, 120));

    DibImage image;
    ASSERT_TRUE(image.CopyFromBitmapHandle(picture));
    EXPECT_EQ(image.BitsPerPixel(), 24);
    EXPECT_FALSE(image.IsIndexed());
    // Two 3-byte pixels make 6 bytes, padded to 8.
    EXPECT_EQ(image.Stride(), 8);
    // Row 0 is the picture's bottom row (y = 2), with each pixel stored blue, green, red:
    // MakeColorRef(70, 80, 90) becomes 90, 80, 70.
    const std::uint8_t* bottom = image.RowBits(0);
    const std::uint8_t expectedBottom[6] = {90, 80, 70, 120, 110, 100};
    EXPECT_EQ(std::memcmp(bottom, expectedBottom, 6), 0);
    const std::uint8_t* top = image.RowBits(2);
    const std::uint8_t expectedTop[6] = {30, 20, 10, 60, 50, 40};
    EXPECT_EQ(std::memcmp(top, expectedTop, 6), 0);

    const auto back = image.ToBitmapHandle();
    ASSERT_TRUE(back);
    // Converting back reproduces every pixel of the original.
    EXPECT_EQ(*back, picture);
}

TEST(DibImageTest, EmptyPictureCannotBeCopied) {
    DibImage image;
    ASSERT_NE(image.Create(2, 2, 24), nullptr);
    // A failed copy empties the image, as a failed Create does.
    EXPECT_FALSE(image.CopyFromBitmapHandle(Bitmap{}));
    EXPECT_EQ(image.Width(), 0);
    EXPECT_FALSE(image.ToBitmapHandle());
}

TEST(DibImageTest, IndexedImageConvertsThroughItsPalette) {
    DibImage image;
    std::uint8_t* block = image.Create(3, 1, 1);
    ASSERT_NE(block, nullptr);
    // Palette entry 1 is pure red (blue, green, red, 0); pixel bits 0, 1, 0 from the left.
    block[40 + 4 + 2] = 255;
    image.RowBits(0)[0] = 0b01000000;
    const auto bitmap = image.ToBitmapHandle();
    ASSERT_TRUE(bitmap);
    // Palette entry 0 was left zeroed by Create, so pixels 0 and 2 come out black.
    EXPECT_EQ(bitmap->GetPixel(0, 0), 0u);
    EXPECT_EQ(bitmap->GetPixel(1, 0), MakeColorRef(255, 0, 0));
    EXPECT_EQ(bitmap->GetPixel(2, 0), 0u);
}

TEST(DibImageTest, ClearEmptiesTheImage) {
    DibImage image;
    ASSERT_NE(image.Create(4, 4, 24), nullptr);
    image.Clear();
    EXPECT_EQ(image.Width(), 0);
    // Clear resets the stride and the indexed flag as well as the size.
    EXPECT_EQ(image.Stride(), 0);
    EXPECT_EQ(image.RowBits(0), nullptr);
    EXPECT_FALSE(image.IsIndexed());
}

} // namespace
} // namespace tabrovo
