#include "image/Regions.h"

#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ColorRef kFelt = MakeColorRef(20, 90, 40);
constexpr ColorRef kOrange = MakeColorRef(255, 150, 0);

// Copies `patch` into `picture` with its top-left pixel at (left, top).
void Paste(Bitmap& picture, const Bitmap& patch, int left, int top) {
    for (int y = 0; y < patch.Height(); ++y) {
        for (int x = 0; x < patch.Width(); ++x) {
            picture.SetPixel(left + x, top + y, patch.GetPixel(x, y));
        }
    }
}

// A 5 x 4 patch with a few distinct colours.
Bitmap Patch() {
    Bitmap patch(5, 4, kOrange);
    patch.SetPixel(0, 0, MakeColorRef(250, 250, 200));
    patch.SetPixel(4, 3, MakeColorRef(10, 10, 10));
    patch.SetPixel(2, 1, MakeColorRef(0, 0, 255));
    return patch;
}

// The search exactly as written: raster order of positions and of pixels within one.
bool FindTemplatePlain(const Bitmap& picture, const Bitmap& templ, Point& out, int tolerance) {
    if (templ.IsEmpty() || templ.Width() > picture.Width() || templ.Height() > picture.Height()) {
        return false;
    }
    for (int py = 0; py <= picture.Height() - templ.Height(); ++py) {
        for (int px = 0; px <= picture.Width() - templ.Width(); ++px) {
            bool all = true;
            for (int y = 0; y < templ.Height() && all; ++y) {
                for (int x = 0; x < templ.Width() && all; ++x) {
                    const ColorRef a = picture.GetPixel(px + x, py + y);
                    const ColorRef b = templ.GetPixel(x, y);
                    all = std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
                          std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
                          std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
                }
            }
            if (all) {
                out = {px + templ.Width() / 2, py + templ.Height() / 2};
                return true;
            }
        }
    }
    return false;
}

TEST(CropBitmapTest, CopiesTheCornerRectangleAndBlackensWhatLiesOutside) {
    Bitmap source(4, 3, kFelt);
    source.SetPixel(3, 2, kOrange);
    const Bitmap crop = CropBitmap(source, {2, 1, 5, 3});
    ASSERT_EQ(crop.GetSize(), (Size{4, 3}));
    EXPECT_EQ(crop.GetPixel(0, 0), kFelt);
    EXPECT_EQ(crop.GetPixel(1, 1), kOrange);
    EXPECT_EQ(crop.GetPixel(2, 0), 0u);
    EXPECT_EQ(crop.GetPixel(0, 2), 0u);

    const Bitmap one = CropBitmap(source, {3, 2, 3, 2});
    ASSERT_EQ(one.GetSize(), (Size{1, 1}));
    EXPECT_EQ(one.GetPixel(0, 0), kOrange);

    const Bitmap before = CropBitmap(source, {-2, -1, 0, 0});
    ASSERT_EQ(before.GetSize(), (Size{3, 2}));
    EXPECT_EQ(before.GetPixel(2, 1), kFelt);
    EXPECT_EQ(before.GetPixel(1, 1), 0u);

    EXPECT_EQ(CropBitmap(source, {100, 100, 101, 101}), Bitmap(2, 2, 0));
    EXPECT_TRUE(CropBitmap(source, {2, 2, 1, 2}).IsEmpty());
    EXPECT_TRUE(CropBitmap(source, {-2147483647 - 1, 0, 2147483647, 0}).IsEmpty());
    EXPECT_EQ(CropBitmap(Bitmap{}, {0, 0, 1, 1}), Bitmap(2, 2, 0));
}

TEST(GrabRegionTest, CropsTheWindowSnapshot) {
    ScreenState screen;
    screen.windowSnapshot = Bitmap(801, 601, kFelt);
    screen.windowSnapshot.SetPixel(800, 600, kOrange);
    const Bitmap corner = GrabRegion(screen, {799, 599, 800, 600});
    ASSERT_EQ(corner.GetSize(), (Size{2, 2}));
    EXPECT_EQ(corner.GetPixel(1, 1), kOrange);
    EXPECT_EQ(corner.GetPixel(0, 0), kFelt);
}

TEST(FindTemplateTest, FindsTheCentreOfTheFirstPositionInRasterOrder) {
    Bitmap picture(40, 30, kFelt);
    Paste(picture, Patch(), 30, 5);
    Paste(picture, Patch(), 10, 5);
    Paste(picture, Patch(), 2, 20);
    Point found{-7, -7};
    ASSERT_TRUE(FindTemplate(picture, Patch(), found, 0));
    // Upper one wins; on the same row the left one; the centre rounds down.
    EXPECT_EQ(found, (Point{10 + 2, 5 + 2}));

    Bitmap single(40, 30, kFelt);
    Paste(single, Patch(), 2, 20);
    ASSERT_TRUE(FindTemplate(single, Patch(), found, 0));
    EXPECT_EQ(found, (Point{4, 22}));
}

TEST(FindTemplateTest, ToleranceIsPerChannelAndInclusive) {
    const Bitmap templ = Patch();
    for (const auto& [delta, tolerance, expected] :
         {std::tuple{25, 25, true}, std::tuple{26, 25, false}, std::tuple{0, 0, true},
          std::tuple{1, 0, false}, std::tuple{-25, 25, true}, std::tuple{-26, 25, false}}) {
        SCOPED_TRACE(std::to_string(delta) + " at tolerance " + std::to_string(tolerance));
        Bitmap picture(12, 9, kFelt);
        Paste(picture, templ, 3, 2);
        // Shift the green channel of one template pixel by delta.
        picture.SetPixel(5, 3, MakeColorRef(0, 0 + (delta > 0 ? delta : 0), 255));
        if (delta < 0) {
            picture.SetPixel(5, 3, MakeColorRef(0, 0, 255 + delta));
        }
        Point found;
        EXPECT_EQ(FindTemplate(picture, templ, found, tolerance), expected);
    }
}

TEST(FindTemplateTest, SizesAndEmptyInputs) {
    const Bitmap templ = Patch();
    Point found{-1, -1};
    // Equal in size: exactly one position.
    EXPECT_TRUE(FindTemplate(templ, templ, found, 0));
    EXPECT_EQ(found, (Point{2, 2}));
    Bitmap almost = templ;
    almost.SetPixel(4, 3, kFelt);
    EXPECT_FALSE(FindTemplate(almost, templ, found, 0));
    // Larger than the picture in either direction.
    EXPECT_FALSE(FindTemplate(Bitmap(4, 10, kOrange), templ, found, 255));
    EXPECT_FALSE(FindTemplate(Bitmap(10, 3, kOrange), templ, found, 255));
    // Empty template (a missing resource) and empty picture.
    EXPECT_FALSE(FindTemplate(Bitmap(10, 10, kOrange), Bitmap{}, found, 255));
    EXPECT_FALSE(FindTemplate(Bitmap{}, templ, found, 255));
    EXPECT_EQ(found, (Point{2, 2}));
}

TEST(FindTemplateTest, AgreesWithThePlainScanOnRandomPictures) {
    std::mt19937 random(20261212);
    // Few colours, so that partial and full matches are frequent.
    const ColorRef palette[] = {kFelt, kOrange, MakeColorRef(30, 100, 45),
                                MakeColorRef(250, 160, 10), MakeColorRef(0, 0, 0)};
    std::uniform_int_distribution<int> colour(0, 4);
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<int> side(1, 24);
        Bitmap picture(side(random) + 4, side(random) + 4);
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                picture.SetPixel(x, y, palette[colour(random) % (round % 2 ? 2 : 5)]);
            }
        }
        Bitmap templ(std::uniform_int_distribution<int>(1, 5)(random),
                     std::uniform_int_distribution<int>(1, 5)(random));
        for (int y = 0; y < templ.Height(); ++y) {
            for (int x = 0; x < templ.Width(); ++x) {
                templ.SetPixel(x, y, palette[colour(random) % (round % 2 ? 2 : 5)]);
            }
        }
        if (round % 3 == 0 && templ.Width() <= picture.Width() &&
            templ.Height() <= picture.Height()) {
            Paste(picture, templ,
                  std::uniform_int_distribution<int>(0, picture.Width() - templ.Width())(random),
                  std::uniform_int_distribution<int>(0, picture.Height() - templ.Height())(random));
        }
        const int tolerance = std::array{0, 0, 25, 35, 255}[round % 5];
        Point plain{-1, -1};
        Point fast{-1, -1};
        const bool plainFound = FindTemplatePlain(picture, templ, plain, tolerance);
        ASSERT_EQ(FindTemplate(picture, templ, fast, tolerance), plainFound) << "round " << round;
        ASSERT_EQ(fast, plain) << "round " << round;
        found += plainFound ? 1 : 0;
    }
    // Both outcomes were exercised.
    EXPECT_GT(found, 50);
    EXPECT_LT(found, 350);
}

TEST(FindTemplateInRegionTest, AnswersInWindowCoordinates) {
    ScreenState screen;
    screen.windowSnapshot = Bitmap(100, 80, kFelt);
    Paste(screen.windowSnapshot, Patch(), 60, 50);
    Point found;
    ASSERT_TRUE(FindTemplateInRegion(screen, Patch(), found, {50, 40, 99, 79}));
    EXPECT_EQ(found, (Point{62, 52}));
    EXPECT_FALSE(FindTemplateInRegion(screen, Patch(), found, {0, 0, 49, 39}));
    EXPECT_FALSE(FindTemplateInRegion(screen, Bitmap{}, found, {0, 0, 99, 79}));
    // A region reaching past the snapshot reads black there and still finds the patch.
    ASSERT_TRUE(FindTemplateInRegion(screen, Patch(), found, {55, 45, 130, 120}));
    EXPECT_EQ(found, (Point{62, 52}));

    // The screen's tolerance applies.
    Bitmap shifted = Patch();
    shifted.SetPixel(1, 1, MakeColorRef(255, 170, 0));
    EXPECT_FALSE(FindTemplateInRegion(screen, shifted, found, {0, 0, 99, 79}));
    screen.matchTolerance = 25;
    EXPECT_TRUE(FindTemplateInRegion(screen, shifted, found, {0, 0, 99, 79}));
}

TEST(CountColourTest, CountsPixelsWithinTheTolerancePerChannel) {
    Bitmap picture(4, 1, MakeColorRef(33, 33, 33));
    picture.SetPixel(1, 0, MakeColorRef(38, 28, 33));
    picture.SetPixel(2, 0, MakeColorRef(39, 33, 33));
    picture.SetPixel(3, 0, kOrange);
    EXPECT_EQ(CountColour(picture, 0x212121, 5), 2);
    EXPECT_EQ(CountColour(picture, 0x212121, 0), 1);
    EXPECT_EQ(CountColour(picture, 0x212121, 255), 4);
    EXPECT_EQ(CountColour(Bitmap{}, 0x212121, 5), 0);

    ScreenState screen;
    screen.windowSnapshot = picture;
    EXPECT_EQ(CountColourInRegion(screen, 0x212121, {1, 0, 3, 0}, 6), 2);
    // Outside the snapshot is black.
    EXPECT_EQ(CountColourInRegion(screen, 0x000000, {2, 0, 5, 1}, 0), 6);
}

TEST(FindColourRowTest, TopMostOrBottomMostRowWithItsLeftMostPixel) {
    Bitmap picture(6, 5, kFelt);
    picture.SetPixel(4, 1, kOrange);
    picture.SetPixel(2, 1, kOrange);
    picture.SetPixel(5, 3, kOrange);
    picture.SetPixel(1, 4, kOrange);
    const CornerRect all{0, 0, 5, 4};
    Point out;
    ASSERT_TRUE(
        FindColourRow(picture, kOrange, out, all, RowScan::FromTop, RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{2, 1}));
    ASSERT_TRUE(
        FindColourRow(picture, kOrange, out, all, RowScan::FromBottom, RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{1, 4}));
    // Exclusive ends leave out the last row and column.
    ASSERT_TRUE(
        FindColourRow(picture, kOrange, out, all, RowScan::FromBottom, RangeEnd::Exclusive, 0));
    EXPECT_EQ(out, (Point{2, 1}));
    ASSERT_TRUE(FindColourRow(picture, kOrange, out, {3, 0, 5, 4}, RowScan::FromBottom,
                              RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{5, 3}));
    // Nothing in the rectangle: false and (-1, -1).
    EXPECT_FALSE(FindColourRow(picture, kOrange, out, {0, 2, 4, 2}, RowScan::FromTop,
                               RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{-1, -1}));
    // Starting past the right or bottom edge: false, out left alone.
    out = {9, 9};
    EXPECT_FALSE(FindColourRow(picture, kOrange, out, {6, 0, 9, 4}, RowScan::FromTop,
                               RangeEnd::Inclusive, 0));
    EXPECT_FALSE(FindColourRow(picture, kOrange, out, {0, 5, 5, 9}, RowScan::FromTop,
                               RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{9, 9}));
    // Ends past the picture and starts before it are clipped.
    ASSERT_TRUE(FindColourRow(picture, kOrange, out, {-5, -5, 100, 100}, RowScan::FromBottom,
                              RangeEnd::Inclusive, 0));
    EXPECT_EQ(out, (Point{1, 4}));
    // The tolerance is per channel.
    ASSERT_TRUE(FindColourRow(picture, MakeColorRef(240, 160, 10), out, all, RowScan::FromTop,
                              RangeEnd::Inclusive, 15));
    EXPECT_EQ(out, (Point{2, 1}));
}

TEST(BinariseTest, TwoColoursAndTheResultAlwaysDelivered) {
    Bitmap picture(3, 2, kFelt);
    picture.SetPixel(1, 0, MakeColorRef(250, 250, 250));
    picture.SetPixel(2, 1, MakeColorRef(230, 255, 255));
    Bitmap out;
    ASSERT_TRUE(Binarise(picture, 0xFFFFFF, 0x000000, out, 25));
    Bitmap expected(3, 2, 0x000000);
    expected.SetPixel(1, 0, 0xFFFFFF);
    expected.SetPixel(2, 1, 0xFFFFFF);
    EXPECT_EQ(out, expected);

    // No pixel matches: false, but the all-other-colour picture is still produced.
    EXPECT_FALSE(Binarise(Bitmap(2, 2, kFelt), 0xFFFFFF, 0x123456, out, 25));
    EXPECT_EQ(out, Bitmap(2, 2, 0x123456));

    // The output may be the input itself.
    Bitmap same = picture;
    ASSERT_TRUE(Binarise(same, 0xFFFFFF, 0x000000, same, 25));
    EXPECT_EQ(same, expected);

    EXPECT_FALSE(Binarise(Bitmap{}, 0xFFFFFF, 0x000000, out, 25));
    EXPECT_TRUE(out.IsEmpty());
}

} // namespace
} // namespace tabrovo

namespace tabrovo {
namespace {

TEST(ClosestTemplateMatchTest, FindsTheBestPlaceAndTellsAHiddenBlockFromScatteredDifferences) {
    const Bitmap patch = Patch();
    Bitmap picture(40, 30, kFelt);
    Paste(picture, patch, 20, 10);
    const auto exact = ClosestTemplateMatch(picture, patch, 10);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->centre, (Point{22, 12}));
    EXPECT_EQ(exact->differingPixels, 0);
    EXPECT_EQ(exact->pixelCount, 20);
    EXPECT_FALSE(exact->differingInOneBlock);

    // Its right two columns covered: the place stays, and the differences form one block.
    Bitmap covered = picture;
    for (int y = 10; y < 14; ++y) {
        covered.SetPixel(23, y, 0x808080);
        covered.SetPixel(24, y, 0x808080);
    }
    const auto hidden = ClosestTemplateMatch(covered, patch, 10);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->centre, (Point{22, 12}));
    EXPECT_EQ(hidden->differingPixels, 8);
    EXPECT_TRUE(hidden->differingInOneBlock);
    EXPECT_EQ(hidden->largestDifference, 0x80);

    // Scattered differences at opposite corners are no block.
    Bitmap scattered = picture;
    scattered.SetPixel(20, 10, 0x000000);
    scattered.SetPixel(24, 13, 0xFFFFFF);
    const auto far = ClosestTemplateMatch(scattered, patch, 10);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->differingPixels, 2);
    EXPECT_FALSE(far->differingInOneBlock);

    // What FindTemplate finds, the closest match finds with nothing differing.
    Point found;
    ASSERT_TRUE(FindTemplate(picture, patch, found, 10));
    EXPECT_EQ(found, exact->centre);
    EXPECT_FALSE(ClosestTemplateMatch(Bitmap(3, 3), patch, 10));
    EXPECT_FALSE(ClosestTemplateMatch(picture, Bitmap{}, 10));
}

} // namespace
} // namespace tabrovo
