#include "image/ScaledSearch.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ColorRef kRail = MakeColorRef(92, 52, 28);
constexpr int kScales[] = {125, 150, 175, 200, 250, 300};

// A 13 x 13 medallion of thin rings, as hard a thing to find enlarged as there is: no two
// neighbouring rings share a colour.
Bitmap Medallion() {
    const ColorRef rings[] = {MakeColorRef(30, 20, 20),  MakeColorRef(240, 190, 40),
                              MakeColorRef(200, 30, 40), MakeColorRef(250, 250, 245),
                              MakeColorRef(30, 60, 160), MakeColorRef(240, 190, 40),
                              MakeColorRef(30, 20, 20)};
    Bitmap medallion(13, 13);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int ring = std::max(std::abs(x - 6), std::abs(y - 6)) +
                             (std::abs(x - 6) + std::abs(y - 6) > 9 ? 1 : 0);
            medallion.SetPixel(x, y, rings[std::min(6 - std::min(ring, 6), 6)]);
        }
    }
    return medallion;
}

// The picture enlarged onto a background as a browser draws it: device pixel d shows source
// pixel floor((d + 0.5 - offset) / scale).
void DrawEnlarged(Bitmap& target, const Bitmap& source, double left, double top, double scale) {
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            const int sx = static_cast<int>(std::floor((x + 0.5 - left) / scale));
            const int sy = static_cast<int>(std::floor((y + 0.5 - top) / scale));
            if (sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height()) {
                target.SetPixel(x, y, source.GetPixel(sx, sy));
            }
        }
    }
}

TEST(ScaledSearchTest, FindsTheEnlargedTemplateAtItsScaleWhateverTheSubPixelOffset) {
    const Bitmap medallion = Medallion();
    const ScaledTemplate scaled(medallion, kScales);
    for (const int scale : kScales) {
        for (const double offset : {0.0, 0.25, 0.4, 0.5, 0.75, 0.9}) {
            SCOPED_TRACE(testing::Message() << scale << "% at +" << offset);
            Bitmap page(160, 120, kRail);
            const double factor = scale / 100.0;
            DrawEnlarged(page, medallion, 70 + offset, 40 + offset / 2, factor);
            const auto found = scaled.Find(page, 0);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->scalePercent, scale);
            // The centre pixel's block holds the point found.
            const double blockLeft = 70 + offset + 6 * factor;
            const double blockTop = 40 + offset / 2 + 6 * factor;
            EXPECT_GE(found->centre.x + 0.5, blockLeft);
            EXPECT_LT(found->centre.x + 0.5, blockLeft + factor);
            EXPECT_GE(found->centre.y + 0.5, blockTop);
            EXPECT_LT(found->centre.y + 0.5, blockTop + factor);
        }
    }
}

TEST(ScaledSearchTest, FindsNothingAtScaleOneOrOffScaleOrInPart) {
    const Bitmap medallion = Medallion();
    const ScaledTemplate scaled(medallion, kScales);
    Bitmap page(160, 120, kRail);
    DrawEnlarged(page, medallion, 50, 50, 1.0);
    EXPECT_FALSE(scaled.Find(page, 25)) << "drawn 1:1";
    Bitmap between(160, 120, kRail);
    DrawEnlarged(between, medallion, 50, 30, 1.1);
    EXPECT_FALSE(scaled.Find(between, 25)) << "drawn at 110 %";
    Bitmap cut(160, 120, kRail);
    DrawEnlarged(cut, medallion, 148, 30, 1.5);
    EXPECT_FALSE(scaled.Find(cut, 25)) << "cut by the picture's edge";
    EXPECT_FALSE(scaled.Find(Bitmap{}, 25));
    EXPECT_TRUE(ScaledTemplate(Bitmap{}, kScales).IsEmpty());
    EXPECT_TRUE(ScaledTemplate(medallion, std::vector<int>{100, 50}).IsEmpty());
}

TEST(ScaledSearchTest, ColoursMatchWithinTheTolerance) {
    const Bitmap medallion = Medallion();
    const int scales[] = {150};
    const ScaledTemplate scaled(medallion, scales);
    Bitmap page(100, 100, kRail);
    Bitmap shifted = medallion;
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const ColorRef c = medallion.GetPixel(x, y);
            // Eight levels of red away, up or down.
            const int red = RedOf(c) >= 128 ? RedOf(c) - 8 : RedOf(c) + 8;
            shifted.SetPixel(x, y, MakeColorRef(red, GreenOf(c), BlueOf(c)));
        }
    }
    DrawEnlarged(page, shifted, 30, 30, 1.5);
    EXPECT_FALSE(scaled.Find(page, 7));
    EXPECT_TRUE(scaled.Find(page, 8));
}

TEST(ScaledSearchTest, EveryPageScaleIsFoundAndMeasured) {
    // The scales browsers reach by a desktop's scale and their own zoom ladders are many and
    // not all known: 133.3 %, 157.5 %, 187.5 %, ... A ladder 5 % a step finds them all.
    const Bitmap medallion = Medallion();
    const ScaledTemplate scaled(medallion, EveryPageScale());
    for (double scale = 1.07; scale <= 4.3; scale *= 1.0237) {
        for (const double offset : {0.0, 0.55}) {
            SCOPED_TRACE(testing::Message() << scale << " at +" << offset);
            Bitmap page(200, 200, kRail);
            DrawEnlarged(page, medallion, 60 + offset, 50 + offset / 3, scale);
            const auto found = scaled.Find(page, 0);
            ASSERT_TRUE(found);
            const ScaleRange range = MeasuredScales(page, medallion, *found, 0);
            EXPECT_GE(scale, range.smallest * 0.995);
            EXPECT_LE(scale, range.largest * 1.005);
            // The centres of 13 pixels drawn at a scale fall on the same device pixels at
            // scales some 8 % either way: that is as closely as the anchor tells its scale.
            EXPECT_LT(range.largest / range.smallest, 1.2);
            EXPECT_TRUE(range.Holds(found->scale));
        }
    }
}

TEST(ScaledSearchTest, PatternsCoverEverySamplingOnce) {
    // Doubling has one sampling, one and a half two, a quarter step four.
    EXPECT_EQ(EnlargementPatterns(13, 2.0).size(), 1U);
    EXPECT_EQ(EnlargementPatterns(13, 1.5).size(), 2U);
    EXPECT_EQ(EnlargementPatterns(13, 1.25).size(), 4U);
    EXPECT_EQ(EnlargementPatterns(4, 1.5),
              (std::vector<std::vector<int>>{{0, 1, 3, 4}, {0, 2, 3, 5}}));
}

} // namespace
} // namespace tabrovo
