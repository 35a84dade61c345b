#include "screen/CExtBitmap.h"

#include "platform/fake/FakeBitmapResources.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// A picture whose every pixel has its own colour: red = x, green = y, blue = 7.
Bitmap Gradient(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.SetPixel(x, y, MakeColorRef(x, y, 7));
        }
    }
    return picture;
}

// The width x height part of `picture` whose top-left pixel is (left, top).
Bitmap CropBitmapForTest(const Bitmap& picture, int left, int top, int width, int height) {
    Bitmap part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            part.SetPixel(x, y, picture.GetPixel(left + x, top + y));
        }
    }
    return part;
}

TEST(CExtBitmapTest, StartsEmpty) {
    const CExtBitmap bitmap;
    EXPECT_EQ(bitmap.textColour, 0x000000u);
    EXPECT_EQ(bitmap.backgroundColour, 0xFFFFFFu);
    EXPECT_EQ(bitmap.GetSize(), (Size{0, 0}));
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0u);
    EXPECT_FALSE(bitmap.HasImage());
}

TEST(CExtBitmapTest, PixelAtReadsTheBottomUpBuffer) {
    CExtBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(Gradient(4, 3)));
    EXPECT_EQ(bitmap.GetSize(), (Size{4, 3}));
    EXPECT_EQ(bitmap.PixelAt(0, 0), MakeColorRef(0, 0, 7));
    EXPECT_EQ(bitmap.PixelAt(3, 2), MakeColorRef(3, 2, 7));
    EXPECT_EQ(bitmap.PixelAt(2, 1), MakeColorRef(2, 1, 7));
    // The top-left pixel lies in the buffer's last row; (0, height - 1) in its first bytes.
    const std::vector<std::uint8_t>& buffer = bitmap.Buffer();
    ASSERT_EQ(buffer.size(), 4u * 4 * 3);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4),
              (std::vector<std::uint8_t>{7, 2, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - 16, buffer.end() - 12),
              (std::vector<std::uint8_t>{7, 0, 0, 0}));

    // The range test is on the linear index: past the end of a row is the start of the row
    // above it in the picture; past the buffer is black.
    EXPECT_EQ(bitmap.PixelAt(4, 1), MakeColorRef(0, 0, 7));
    EXPECT_EQ(bitmap.PixelAt(-1, 1), MakeColorRef(3, 2, 7));
    EXPECT_EQ(bitmap.PixelAt(0, 3), 0u);
    EXPECT_EQ(bitmap.PixelAt(4, 0), 0u);
    EXPECT_EQ(bitmap.PixelAt(0, -1), 0u);
    EXPECT_EQ(bitmap.PixelAt(-2147483647 - 1, 0), 0u);
    EXPECT_EQ(bitmap.PixelAt(2147483647, 2147483647), 0u);
}

TEST(CExtBitmapTest, LoadFromResourceAndDestroy) {
    FakeBitmapResources resources;
    resources.Add(155, Gradient(13, 13));
    CExtBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadFromResource(999, resources));
    EXPECT_FALSE(bitmap.HasImage());
    ASSERT_TRUE(bitmap.LoadFromResource(155, resources));
    EXPECT_EQ(bitmap.GetSize(), (Size{13, 13}));
    EXPECT_EQ(bitmap.ToBitmap(), Gradient(13, 13));
    EXPECT_TRUE(bitmap.Destroy());
    EXPECT_FALSE(bitmap.Destroy());
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0u);
    EXPECT_EQ(bitmap.GetSize(), (Size{0, 0}));
}

TEST(CExtBitmapTest, MatchAtMeasuresStraightLineDistance) {
    CExtBitmap table;
    Bitmap picture(6, 4, MakeColorRef(100, 100, 100));
    picture.SetPixel(3, 2, MakeColorRef(103, 104, 100)); // distance 5 from grey 100
    ASSERT_TRUE(table.Attach(picture));

    CExtBitmap reference;
    ASSERT_TRUE(reference.Attach(Bitmap(2, 2, MakeColorRef(100, 100, 100))));
    EXPECT_TRUE(reference.MatchAt(table, 2, 1, 0xFFFFFF, 5.0));
    EXPECT_FALSE(reference.MatchAt(table, 2, 1, 0xFFFFFF, 4.999));
    EXPECT_TRUE(reference.MatchAt(table, 0, 0, 0xFFFFFF, 0.0));
    // Pixels outside the searched image read black.
    EXPECT_FALSE(reference.MatchAt(table, 5, 0, 0xFFFFFF, 100.0));
}

TEST(CExtBitmapTest, MatchAtSkipsMaskPixels) {
    CExtBitmap table;
    ASSERT_TRUE(table.Attach(Bitmap(4, 4, MakeColorRef(0, 0, 255))));

    Bitmap masked(2, 1, 0xFFFFFF);
    masked.SetPixel(1, 0, MakeColorRef(0, 0, 250));
    CExtBitmap reference;
    ASSERT_TRUE(reference.Attach(masked));
    EXPECT_TRUE(reference.MatchAt(table, 0, 0, 0xFFFFFF, 5.0));
    EXPECT_FALSE(reference.MatchAt(table, 0, 0, 0xFFFFFF, 4.0));

    // Only mask pixels: nothing is compared, so nothing matches.
    CExtBitmap onlyMask;
    ASSERT_TRUE(onlyMask.Attach(Bitmap(3, 3, MakeColorRef(255, 0, 0))));
    EXPECT_FALSE(onlyMask.MatchAt(table, 0, 0, MakeColorRef(255, 0, 0), 1000.0));
    // An empty reference compares nothing either.
    EXPECT_FALSE(CExtBitmap{}.MatchAt(table, 0, 0, 0xFFFFFF, 1000.0));
}

} // namespace
} // namespace tabrovo

namespace tabrovo {
namespace {

TEST(CExtBitmapTest, DistanceAtMeasuresWhatMatchAtDecides) {
    CExtBitmap picture;
    ASSERT_TRUE(picture.Attach(Gradient(20, 10)));
    Bitmap part = Gradient(20, 10);
    CExtBitmap reference;
    ASSERT_TRUE(reference.Attach(CropBitmapForTest(part, 5, 2, 4, 3)));
    const struct {
        int x, y;
        double tolerance;
    } cases[] = {{5, 2, 0}, {6, 2, 0}, {6, 2, 1}, {6, 2, 0.99}, {7, 3, 2}, {30, 30, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " within " +
                     std::to_string(c.tolerance));
        const CExtBitmap::Distance d =
            reference.DistanceAt(picture, c.x, c.y, 0xFFFFFF, c.tolerance);
        EXPECT_EQ(d.compared, 12);
        EXPECT_EQ(d.compared > 0 && d.differing == 0,
                  reference.MatchAt(picture, c.x, c.y, 0xFFFFFF, c.tolerance));
    }
    // One column off: every pixel's red differs by one.
    const CExtBitmap::Distance shifted = reference.DistanceAt(picture, 6, 2, 0xFFFFFF, 0.5);
    EXPECT_DOUBLE_EQ(shifted.largest, 1.0);
    EXPECT_EQ(shifted.differing, 12);
}

} // namespace
} // namespace tabrovo
