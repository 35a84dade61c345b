#include "image/Resample.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ResampleFilter kFilters[] = {ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                       ResampleFilter::Lanczos3};

// A picture with detail in every channel: no two neighbours alike.
Bitmap Detailed(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.SetPixel(x, y,
                             MakeColorRef((x * 37 + y * 11) % 256, (x * 13 + y * 71) % 256,
                                          (x * y * 7 + 40) % 256));
        }
    }
    return picture;
}

int Red(const Bitmap& picture, int x, int y) {
    return RedOf(picture.GetPixel(x, y));
}

TEST(ResampleTest, AtScaleOneEveryFilterGivesThePictureBackAndAWholePixelPhaseShiftsIt) {
    const Bitmap source = Detailed(9, 7);
    for (const ResampleFilter filter : kFilters) {
        SCOPED_TRACE(FilterName(filter));
        EXPECT_EQ(Resample(source, {1.0, 0.0, 0.0}, source.GetSize(), filter), source);
        const Bitmap shifted = Resample(source, {1.0, 2.0, 1.0}, source.GetSize(), filter);
        for (int y = 1; y < source.Height(); ++y) {
            for (int x = 2; x < source.Width(); ++x) {
                EXPECT_EQ(shifted.GetPixel(x, y), source.GetPixel(x - 2, y - 1));
            }
        }
        // Left of and above the source, its edge pixels continue.
        EXPECT_EQ(shifted.GetPixel(0, 0), source.GetPixel(0, 0));
    }
}

TEST(ResampleTest, APlainColourStaysPlainAtAnyScaleAndPhase) {
    const ColorRef felt = MakeColorRef(20, 96, 48);
    const Bitmap source(12, 10, felt);
    for (const ResampleFilter filter : kFilters) {
        for (const double scale : {0.5, 0.8, 1.25, 1.5, 1.75, 2.0}) {
            SCOPED_TRACE(std::string(FilterName(filter)) + " at " + std::to_string(scale));
            const Bitmap target = Resample(source, {scale, 0.3, 0.7}, {15, 11}, filter);
            EXPECT_EQ(target, Bitmap(15, 11, felt));
        }
    }
}

TEST(ResampleTest, BilinearEnlargementBlendsNeighboursByDistance) {
    // Target pixel t looks at source coordinate (t + 0.5) / 2 - 0.5 between pixel centres.
    Bitmap source(2, 1);
    source.SetPixel(0, 0, MakeColorRef(0, 0, 0));
    source.SetPixel(1, 0, MakeColorRef(200, 0, 0));
    const Bitmap target = Resample(source, {2.0, 0.0, 0.0}, {4, 1}, ResampleFilter::Bilinear);
    EXPECT_EQ(Red(target, 0, 0), 0);
    EXPECT_EQ(Red(target, 1, 0), 50);
    EXPECT_EQ(Red(target, 2, 0), 150);
    EXPECT_EQ(Red(target, 3, 0), 200);
}

TEST(ResampleTest, ShrinkingAveragesDetailAwayRatherThanPickingEveryOtherPixel) {
    // Alternate black and white columns: a sampler that picks pixels gives all black or all
    // white at half size; a filter that widens with the shrink gives grey. (The phase puts
    // each target pixel's centre on a source pixel's, where a filter of fixed width would
    // take that one pixel alone.)
    Bitmap stripes(32, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            stripes.SetPixel(x, y,
                             x % 2 == 0 ? MakeColorRef(0, 0, 0) : MakeColorRef(255, 255, 255));
        }
    }
    for (const ResampleFilter filter : kFilters) {
        SCOPED_TRACE(FilterName(filter));
        const Bitmap half = Resample(stripes, {0.5, 0.25, 0.0}, {16, 4}, filter);
        for (int x = 3; x < 13; ++x) {
            EXPECT_NEAR(Red(half, x, 2), 128, 12) << "column " << x;
        }
    }
}

TEST(ResampleTest, ThereAndBackLeavesASmoothPictureAsItWas) {
    // A gentle gradient survives enlargement at a fractional scale and phase, and the inverse.
    Bitmap gradient(40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            gradient.SetPixel(x, y, MakeColorRef(40 + 4 * x, 30 + 5 * y, 90 + 2 * (x + y)));
        }
    }
    for (const ResampleFilter filter : kFilters) {
        SCOPED_TRACE(FilterName(filter));
        const Placement placement{1.5, 0.25, 0.75};
        const Bitmap there = Resample(gradient, placement, {61, 46}, filter);
        const Bitmap back = Resample(there, placement.Inverse(), gradient.GetSize(), filter);
        for (int y = 3; y < 27; ++y) {
            for (int x = 3; x < 37; ++x) {
                EXPECT_NEAR(Red(back, x, y), Red(gradient, x, y), 2) << x << "," << y;
            }
        }
    }
}

TEST(ResampleTest, APlacementAndItsInverseMapCoordinatesBothWays) {
    const Placement placement{1.75, 0.4, -0.3};
    const Placement inverse = placement.Inverse();
    for (const double x : {0.0, 3.5, 100.25}) {
        EXPECT_NEAR(inverse.TargetX(placement.TargetX(x)), x, 1e-9);
        EXPECT_NEAR(placement.SourceY(placement.TargetY(x)), x, 1e-9);
    }
}

TEST(ResampleTest, NothingToResampleGivesAnEmptyPicture) {
    EXPECT_TRUE(Resample(Bitmap(), {1.5, 0, 0}, {4, 4}, ResampleFilter::Bilinear).IsEmpty());
    EXPECT_TRUE(Resample(Bitmap(4, 4), {0.0, 0, 0}, {4, 4}, ResampleFilter::Bilinear).IsEmpty());
    EXPECT_TRUE(Resample(Bitmap(4, 4), {1.5, 0, 0}, {0, 4}, ResampleFilter::Bilinear).IsEmpty());
}

} // namespace
} // namespace tabrovo
