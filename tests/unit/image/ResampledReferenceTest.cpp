#include "image/ResampledReference.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ColorRef kFelt = MakeColorRef(15, 74, 38);
constexpr ColorRef kCard = MakeColorRef(248, 246, 240);
constexpr ColorRef kInk = MakeColorRef(205, 20, 35);

// A 7 x 9 glyph in ink on the card, as the table's ranks are drawn: one-pixel strokes.
Bitmap Glyph(const char* const rows[9]) {
    Bitmap glyph(7, 9, kCard);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (rows[y][x] == '#') {
                glyph.SetPixel(x, y, kInk);
            }
        }
    }
    return glyph;
}

const char* const kSix[9] = {"..###..", ".#.....", "#......", "#.###..", "##...#.",
                             "#....#.", "#....#.", ".#...#.", "..###.."};
const char* const kEight[9] = {"..###..", ".#...#.", ".#...#.", "..###..", ".#...#.",
                               "#.....#", "#.....#", ".#...#.", "..###.."};

// A scene of felt with the card and glyph at (10, 10), drawn by the compositor at `placement`.
Bitmap Scene(const Bitmap& glyph, const Placement& placement, ResampleFilter filter) {
    Bitmap scene(40, 30, kFelt);
    for (int y = 6; y < 24; ++y) {
        for (int x = 6; x < 22; ++x) {
            scene.SetPixel(x, y, kCard);
        }
    }
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            scene.SetPixel(10 + x, 10 + y, glyph.GetPixel(x, y));
        }
    }
    const Size size{static_cast<int>(40 * placement.scale), static_cast<int>(30 * placement.scale)};
    return Resample(scene, placement, size, filter);
}

// The glyph drawn by every filter at every scale and phase is found nearest its own reference:
// clearly so under a model of the same filter, and still first under the simplest model.
TEST(ResampledReferenceTest, TheRightGlyphIsNearAndTheWrongOneFarAtEveryScaleFilterAndPhase) {
    constexpr ResampleFilter kFilters[] = {ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                           ResampleFilter::Lanczos3};
    const Bitmap six = Glyph(kSix);
    const Bitmap eight = Glyph(kEight);
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (const ResampleFilter filter : kFilters) {
            for (const ResampleFilter model : {filter, ResampleFilter::Bilinear}) {
                const ResampledReference sixReference(six, std::nullopt, scale, model);
                const ResampledReference eightReference(eight, std::nullopt, scale, model);
                for (const double phase : {0.0, 0.3, 0.5, 0.8}) {
                    SCOPED_TRACE(std::string(FilterName(filter)) + " at " + std::to_string(scale) +
                                 ", phase " + std::to_string(phase) + ", model " +
                                 std::string(FilterName(model)));
                    const Placement placement{scale, phase, 1 - phase};
                    const Bitmap picture = Scene(six, placement, filter);
                    const double x = placement.TargetX(10);
                    const double y = placement.TargetY(10);
                    const double right = sixReference.Distance(picture, x, y).value_or(999);
                    const double wrong = eightReference.Distance(picture, x, y).value_or(0);
                    const double shifted = sixReference.Distance(picture, x + 1, y).value_or(0);
                    // (Phases are drawn in eighths of a pixel: a sharp filter then leaves a
                    // few levels of difference along one-pixel strokes.)
                    if (model == filter) {
                        EXPECT_LT(right, 15);
                        EXPECT_GT(wrong, right + 25);
                        EXPECT_GT(shifted, right + 25);
                    } else {
                        EXPECT_LT(right, wrong - 15);
                    }
                }
            }
        }
    }
}

TEST(ResampledReferenceTest, DrawnByTheModelItselfTheReferenceIsAlmostExactlyThere) {
    const Bitmap six = Glyph(kSix);
    const Placement placement{1.5, 0.25, 0.5};
    const Bitmap picture = Scene(six, placement, ResampleFilter::Bilinear);
    const ResampledReference reference(six, std::nullopt, 1.5);
    EXPECT_LT(reference.Distance(picture, placement.TargetX(10), placement.TargetY(10)).value(),
              1.0);
}

TEST(ResampledReferenceTest, PixelsOfTheMaskColourAreNotCompared) {
    // White marks what the reference leaves open.
    constexpr ColorRef kMask = MakeColorRef(255, 255, 255);
    // Wide masked margins around an ink block: whatever lies under the margins, the same.
    Bitmap block(12, 12, kMask);
    for (int y = 4; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            block.SetPixel(x, y, kInk);
        }
    }
    Bitmap onFelt(12, 12, kFelt);
    Bitmap onCard(12, 12, kCard);
    for (Bitmap* under : {&onFelt, &onCard}) {
        for (int y = 4; y < 8; ++y) {
            for (int x = 4; x < 8; ++x) {
                under->SetPixel(x, y, kInk);
            }
        }
    }
    const ResampledReference blockReference(block, kMask, 1.0);
    EXPECT_EQ(blockReference.Distance(onFelt, 0, 0), 0.0);
    EXPECT_EQ(blockReference.Distance(onCard, 0, 0), 0.0);
    // Unmasked, the margins count.
    const ResampledReference whole(block, std::nullopt, 1.0);
    EXPECT_GT(whole.Distance(onFelt, 0, 0).value(), 100);
}

TEST(ResampledReferenceTest, AStripOnePixelHighIsComparedAtItsPixelsCentres) {
    // A strip cut from the inside of a button's face: drawn at 1.5 no pixel of it is made of the
    // strip alone, so the picture is read where its pixels' centres fall.
    constexpr ColorRef kFace = MakeColorRef(30, 120, 210);
    const Bitmap strip(9, 1, kFace);
    Bitmap button(30, 12, kFelt);
    for (int y = 3; y < 9; ++y) {
        for (int x = 5; x < 25; ++x) {
            button.SetPixel(x, y, kFace);
        }
    }
    const ResampledReference reference(strip, std::nullopt, 1.5);
    for (const ResampleFilter filter : {ResampleFilter::Bilinear, ResampleFilter::Lanczos3}) {
        SCOPED_TRACE(FilterName(filter));
        const Placement placement{1.5, 0.4, 0.7};
        const Bitmap picture = Resample(button, placement, {45, 18}, filter);
        const Bitmap felt = Resample(Bitmap(30, 12, kFelt), placement, {45, 18}, filter);
        const double x = placement.TargetX(8);
        const double y = placement.TargetY(5);
        EXPECT_LT(reference.Distance(picture, x, y).value(), 3);
        EXPECT_GT(reference.Distance(felt, x, y).value(), 80);
    }
}

TEST(ResampledReferenceTest, AReferenceOfFineDetailLiesFartherFromItselfThanAPlainOne) {
    // What resampling does to a reference bounds how near a picture of it can be expected.
    Bitmap checker(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            checker.SetPixel(x, y, (x + y) % 2 == 0 ? kInk : kCard);
        }
    }
    const ResampledReference plain(Bitmap(8, 8, kInk), std::nullopt, 1.5);
    const ResampledReference fine(checker, std::nullopt, 1.5);
    EXPECT_LT(plain.SelfDistance(), 1);
    EXPECT_GT(fine.SelfDistance(), 10);
}

// A felt of 60 x 40 with a card holding the six at (10, 10) and one holding the eight at
// (40, 20) (only the six with `six`), drawn by a compositor at `placement`.
Bitmap Table(bool six, const Placement& placement, ResampleFilter filter) {
    Bitmap table(60, 40, kFelt);
    const auto put = [&](const Bitmap& glyph, int left, int top) {
        for (int y = top - 3; y < top + 12; ++y) {
            for (int x = left - 3; x < left + 10; ++x) {
                table.SetPixel(x, y, kCard);
            }
        }
        for (int y = 0; y < glyph.Height(); ++y) {
            for (int x = 0; x < glyph.Width(); ++x) {
                table.SetPixel(left + x, top + y, glyph.GetPixel(x, y));
            }
        }
    };
    if (six) {
        put(Glyph(kSix), 10, 10);
    }
    put(Glyph(kEight), 40, 20);
    const Size size{static_cast<int>(60 * placement.scale) + 1,
                    static_cast<int>(40 * placement.scale) + 1};
    return Resample(table, placement, size, filter);
}

TEST(ResampledReferenceTest, FindTellsWhereTheReferenceLiesToAnEighthOfAPixel) {
    for (const double scale : {1.25, 1.5, 2.0}) {
        const ResampledReference six(Glyph(kSix), std::nullopt, scale);
        for (const ResampleFilter filter : {ResampleFilter::Bilinear, ResampleFilter::Lanczos3}) {
            for (const double phase : {0.0, 0.3, 0.65}) {
                SCOPED_TRACE(std::string(FilterName(filter)) + " at " + std::to_string(scale) +
                             ", phase " + std::to_string(phase));
                const Placement placement{scale, phase, 1 - phase};
                const Bitmap picture = Table(true, placement, filter);
                const Rect everywhere{0, 0, picture.Width(), picture.Height()};
                const auto found = six.Find(picture, everywhere, 25);
                ASSERT_TRUE(found);
                EXPECT_NEAR(found->x, placement.TargetX(10), 0.13);
                EXPECT_NEAR(found->y, placement.TargetY(10), 0.13);
                EXPECT_LT(found->distance, 25);
                // Without the six, the eight beside it is not taken for it.
                EXPECT_FALSE(six.Find(Table(false, placement, filter), everywhere, 25));
                // Nor is the six found outside the area searched.
                EXPECT_FALSE(six.Find(
                    picture, {everywhere.left + 30, 0, everywhere.right, everywhere.bottom}, 25));
            }
        }
    }
}

TEST(ResampledReferenceTest, AComparisonPastItsLimitStopsAndOneOffThePictureIsNone) {
    const Bitmap six = Glyph(kSix);
    const ResampledReference reference(six, std::nullopt, 1.5);
    const Bitmap felt(30, 30, kFelt);
    const double full = reference.Distance(felt, 2, 2).value();
    const double stopped = reference.Distance(felt, 2, 2, 10).value();
    EXPECT_GT(stopped, 10);
    EXPECT_LE(stopped, full);
    EXPECT_FALSE(reference.Distance(felt, -1, 2));
    EXPECT_FALSE(reference.Distance(felt, 25, 2));
    EXPECT_FALSE(ResampledReference(Bitmap(), std::nullopt, 1.5).Distance(felt, 2, 2));
}

} // namespace
} // namespace tabrovo
