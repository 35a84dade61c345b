#include "image/Regions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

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

// The search reads only some rows of a large picture and compares the template only where
// those rows show it could be (see Regions.cpp). What follows holds it to the plain scan
// where that could go wrong: every offset of the template against the sampled rows, the
// picture's edges, several matches, near misses, tolerance edges, and backgrounds that are
// the template's own colours.

// The game's anchor, as resources/bitmaps/155.png has it: rings of five colours, two of which
// (the dark corners, and the page's near-black around them) are common on pages.
Bitmap Anchor() {
    const char* const rows[] = {"DDYYYYYYYYYDD", "DYYRRRRRRRYYD", "YYRRWWWWWRRYY", "YRRWWBBBWWRRY",
                                "YRWWBBYBBWWRY", "YRWBBYYYBBWRY", "YRWBYYDYYBWRY", "YRWBBYYYBBWRY",
                                "YRWWBBYBBWWRY", "YRRWWBBBWWRRY", "YYRRWWWWWRRYY", "DYYRRRRRRRYYD",
                                "DDYYYYYYYYYDD"};
    Bitmap anchor(13, 13);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const char c = rows[y][x];
            anchor.SetPixel(x, y,
                            c == 'D'   ? MakeColorRef(0x1e, 0x14, 0x14)
                            : c == 'Y' ? MakeColorRef(0xf0, 0xbe, 0x28)
                            : c == 'R' ? MakeColorRef(0xc8, 0x1e, 0x28)
                            : c == 'W' ? MakeColorRef(0xfa, 0xfa, 0xf5)
                                       : MakeColorRef(0x1e, 0x3c, 0xa0));
        }
    }
    return anchor;
}

// The betting bar's end, 7 x 23 as in resources/bitmaps/153.png: two colours in columns.
Bitmap Bar() {
    Bitmap bar(7, 23, MakeColorRef(0xff, 0xdc, 0x3c));
    for (int y = 0; y < 23; ++y) {
        bar.SetPixel(0, y, MakeColorRef(0xff, 0x96, 0x00));
        bar.SetPixel(1, y, MakeColorRef(0xff, 0x96, 0x00));
    }
    return bar;
}

// A dark page, within 25 of the anchor's dark corners.
constexpr ColorRef kPage = MakeColorRef(24, 26, 32);

Bitmap WithChannelShifted(Bitmap bitmap, int x, int y, int delta) {
    const ColorRef c = bitmap.GetPixel(x, y);
    bitmap.SetPixel(x, y,
                    MakeColorRef(std::clamp(RedOf(c) + delta, 0, 255), GreenOf(c),
                                 std::clamp(BlueOf(c) - delta, 0, 255)));
    return bitmap;
}

// FindTemplate and the plain scan give the same answer; that answer is returned.
std::optional<Point> AgreedAnswer(const Bitmap& picture, const Bitmap& templ, int tolerance) {
    Point plain{-1, -1};
    Point fast{-1, -1};
    const bool plainFound = FindTemplatePlain(picture, templ, plain, tolerance);
    EXPECT_EQ(FindTemplate(picture, templ, fast, tolerance), plainFound);
    EXPECT_EQ(fast, plain);
    return plainFound ? std::optional<Point>(plain) : std::nullopt;
}

TEST(FindTemplateSampledTest, EveryOffsetAgainstTheSampledRowsInsideAndAtTheEdges) {
    for (const Bitmap& templ : {Anchor(), Bar()}) {
        const int w = templ.Width();
        const int h = templ.Height();
        for (int dy = 0; dy < h; ++dy) {
            for (int dx = 0; dx < w; ++dx) {
                // Heights and widths that leave every remainder over the template's size.
                const int width = 3 * w + 2 * dx + 1;
                const int height = 3 * h + dy + 2;
                const Point places[] = {{dx, dy},                          // top-left edge
                                        {w + dx, h + dy},                  // inside
                                        {width - w - dx, height - h - dy}, // bottom right
                                        {width - w, height - h},           // the last place
                                        {0, height - h - dy},
                                        {width - w, dy}}; // other corners
                for (const Point at : places) {
                    SCOPED_TRACE(testing::Message()
                                 << w << " x " << h << " template at (" << at.x << ", " << at.y
                                 << ") in " << width << " x " << height);
                    Bitmap picture(width, height, kPage);
                    Paste(picture, templ, at.x, at.y);
                    for (const int tolerance : {0, 25}) {
                        EXPECT_EQ(AgreedAnswer(picture, templ, tolerance),
                                  (Point{at.x + w / 2, at.y + h / 2}));
                    }
                }
            }
        }
    }
}

TEST(FindTemplateSampledTest, PicturesOfEverySizeWithTheTemplateInTheLastPlace) {
    const Bitmap anchor = Anchor();
    for (int height = 13; height <= 13 * 4 + 1; ++height) {
        for (const int width : {13, 14, 25, 26, 40, 200}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            Bitmap picture(width, height, kPage);
            Paste(picture, anchor, width - 13, height - 13);
            EXPECT_EQ(AgreedAnswer(picture, anchor, 25), (Point{width - 7, height - 7}));
            // One pixel off: nowhere.
            picture.SetPixel(width - 1, height - 7, kPage);
            EXPECT_EQ(AgreedAnswer(picture, anchor, 25), std::nullopt);
        }
    }
}

TEST(FindTemplateSampledTest, NothingIsFoundWrappedAroundThePicturesSides) {
    // The anchor cut after `split` columns: its left part at the end of rows, its right part
    // at the start of the next rows, where it continues in memory. No place holds it. (The
    // picture is wide, so that its rows hold the anchor's colours at few places.)
    const Bitmap anchor = Anchor();
    for (int split = 1; split < 13; ++split) {
        for (int top = 0; top < 13; ++top) {
            SCOPED_TRACE(testing::Message() << "cut after " << split << ", top " << top);
            Bitmap picture(200, 40, kPage);
            for (int y = 0; y < 13; ++y) {
                for (int x = 0; x < 13; ++x) {
                    if (x < split) {
                        picture.SetPixel(200 - split + x, top + y, anchor.GetPixel(x, y));
                    } else {
                        picture.SetPixel(x - split, top + y + 1, anchor.GetPixel(x, y));
                    }
                }
            }
            for (const int tolerance : {0, 25}) {
                EXPECT_EQ(AgreedAnswer(picture, anchor, tolerance), std::nullopt);
            }
        }
    }
}

TEST(FindTemplateSampledTest, TheFirstOfSeveralMatchesInRasterOrderWins) {
    const Bitmap anchor = Anchor();
    // Top-left corners of the anchors put down, and the one that is found. The picture's
    // sampled rows for a 13-row template are 12, 25, 38, ...
    const struct {
        const char* what;
        std::vector<Point> placed;
        Point first;
    } cases[] = {
        {"on one row, the left one", {{60, 20}, {20, 20}, {100, 20}}, {20, 20}},
        {"the higher one on the same sampled row, though it is to the right",
         {{10, 17}, {90, 14}},
         {90, 14}},
        {"one row apart on the same sampled row", {{10, 24}, {40, 23}}, {40, 23}},
        {"the lower one sampled first, the higher one sampled on the next row",
         {{5, 25}, {60, 26}},
         {5, 25}},
        {"the first and last top edges of a block", {{70, 13}, {3, 25}}, {70, 13}},
        {"far apart", {{150, 100}, {3, 60}, {120, 2}}, {120, 2}},
        {"touching side by side", {{40, 30}, {27, 30}}, {27, 30}},
        {"touching one above the other", {{40, 43}, {40, 30}}, {40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int tolerance : {0, 25}) {
            Bitmap picture(180, 130, kPage);
            for (const Point at : c.placed) {
                Paste(picture, anchor, at.x, at.y);
            }
            EXPECT_EQ(AgreedAnswer(picture, anchor, tolerance),
                      (Point{c.first.x + 6, c.first.y + 6}));
        }
    }
}

TEST(FindTemplateSampledTest, NearMissesBeforeTheMatchAreSkipped) {
    const Bitmap anchor = Anchor();
    // Every pixel in turn spoilt in an anchor that the sampled rows would otherwise find
    // first; the whole one after it is found. One channel 26 off spoils it at tolerance 25,
    // one 25 off does not.
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
            for (const auto& [delta, spoilt] : {std::pair{26, true}, std::pair{-26, true},
                                                std::pair{25, false}, std::pair{-25, false}}) {
                Bitmap picture(120, 80, kPage);
                Paste(picture, WithChannelShifted(anchor, x, y, delta), 30 + x, 14 + y % 3);
                Paste(picture, anchor, 5, 50);
                const Point first =
                    spoilt ? Point{5 + 6, 50 + 6} : Point{30 + x + 6, 14 + y % 3 + 6};
                EXPECT_EQ(AgreedAnswer(picture, anchor, 25), first) << "shifted " << delta;
            }
            // At tolerance 0 any difference spoils it.
            Bitmap picture(120, 80, kPage);
            Paste(picture, WithChannelShifted(anchor, x, y, 1), 30, 14);
            EXPECT_EQ(AgreedAnswer(picture, anchor, 0), std::nullopt);
        }
    }
}

TEST(FindTemplateSampledTest, BackgroundsOfTheTemplatesOwnColours) {
    const Bitmap anchor = Anchor();
    const ColorRef backgrounds[] = {
        MakeColorRef(0xf0, 0xbe, 0x28), // the colour every row of the anchor has
        MakeColorRef(0xe0, 0xb0, 0x30), // within the tolerance of it
        MakeColorRef(0x1e, 0x14, 0x14), MakeColorRef(0xfa, 0xfa, 0xf5), kPage};
    for (const ColorRef background : backgrounds) {
        for (const int tolerance : {0, 25}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << background << std::dec << " at tolerance " << tolerance);
            for (const Point at : {Point{0, 0}, Point{37, 5}, Point{180, 61}, Point{187, 67}}) {
                Bitmap picture(200, 80, background);
                // Half of it of another colour, so that rows of the picture mix both kinds.
                for (int y = 0; y < 80; ++y) {
                    for (int x = 100; x < 200; x += 2) {
                        picture.SetPixel(x, y, kPage);
                    }
                }
                Paste(picture, anchor, at.x, at.y);
                EXPECT_EQ(AgreedAnswer(picture, anchor, tolerance), (Point{at.x + 6, at.y + 6}));
            }
        }
    }
}

TEST(FindTemplateSampledTest, TemplatesThatNeedSeveralColoursOrTooMany) {
    const ColorRef colours[] = {kOrange,
                                MakeColorRef(0, 0, 255),
                                MakeColorRef(250, 250, 200),
                                MakeColorRef(10, 200, 10),
                                MakeColorRef(200, 0, 200),
                                MakeColorRef(90, 90, 90)};
    // Rows of one colour each (with a pixel of felt in every other), cycling through `count`
    // colours: up to 4 the sampled search looks for each along its rows, 5 and 6 are more than
    // it takes.
    for (int count = 1; count <= 6; ++count) {
        Bitmap templ(6, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 6; ++x) {
                templ.SetPixel(x, y, x == 2 && y % 2 == 0 ? kFelt : colours[y % count]);
            }
        }
        SCOPED_TRACE(testing::Message() << count << " colours");
        for (int dy = 0; dy < 12; ++dy) {
            Bitmap picture(90, 70, kFelt);
            // Stripes of the template's colours everywhere (of more than one, so that no
            // stripe continues a copy of the template), and a copy with one pixel wrong.
            for (int y = 0; y < 70 && count > 1; y += 5) {
                for (int x = 0; x < 90; ++x) {
                    picture.SetPixel(x, y, colours[(x + y) % count]);
                }
            }
            Bitmap wrong = templ;
            wrong.SetPixel(5, 11 - dy % 12, kFelt);
            Paste(picture, wrong, 3, dy);
            Paste(picture, templ, 50 + dy, 40 + dy % 7);
            EXPECT_EQ(AgreedAnswer(picture, templ, 25), (Point{50 + dy + 3, 40 + dy % 7 + 6}));
        }
    }
}

TEST(FindTemplateSampledTest, AgreesWithThePlainScanOnLargerRandomPictures) {
    std::mt19937 random(20261213);
    const ColorRef palette[] = {kFelt, kOrange, MakeColorRef(30, 100, 45),
                                MakeColorRef(250, 160, 10), MakeColorRef(0, 0, 0)};
    int found = 0;
    for (int round = 0; round < 600; ++round) {
        // Two or three colours, so that the template's rows share colours and partial matches
        // are frequent; templates tall enough for the sampled search.
        const int colours = 2 + round % 2;
        std::uniform_int_distribution<int> colour(0, colours - 1);
        const int shift = round % 3;
        Bitmap templ(std::uniform_int_distribution<int>(1, 9)(random),
                     std::uniform_int_distribution<int>(2, 24)(random));
        for (int y = 0; y < templ.Height(); ++y) {
            for (int x = 0; x < templ.Width(); ++x) {
                templ.SetPixel(x, y, palette[colour(random) + shift]);
            }
        }
        Bitmap picture(std::uniform_int_distribution<int>(templ.Width(), 220)(random),
                       std::uniform_int_distribution<int>(templ.Height(), 90)(random));
        // Mostly one colour, so that the template's colours are sparse along a row.
        std::uniform_int_distribution<int> sparse(0, 40);
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                picture.SetPixel(x, y,
                                 sparse(random) < 38 ? kPage : palette[colour(random) + shift]);
            }
        }
        for (int copies = round % 4; copies > 0; --copies) {
            Bitmap copy = templ;
            if (copies % 2 == 0) {
                // A near miss.
                copy.SetPixel(std::uniform_int_distribution<int>(0, templ.Width() - 1)(random),
                              std::uniform_int_distribution<int>(0, templ.Height() - 1)(random),
                              kPage);
            }
            Paste(picture, copy,
                  std::uniform_int_distribution<int>(0, picture.Width() - templ.Width())(random),
                  std::uniform_int_distribution<int>(0, picture.Height() - templ.Height())(random));
        }
        const int tolerance = std::array{0, 25, 35}[round % 3];
        SCOPED_TRACE(testing::Message() << "round " << round);
        found += AgreedAnswer(picture, templ, tolerance) ? 1 : 0;
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(found, 100);
    EXPECT_LT(found, 500);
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
