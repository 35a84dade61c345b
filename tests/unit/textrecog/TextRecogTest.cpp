#include "textrecog/TextRecog.h"

#include "GlyphPainter.h"
#include "textrecog/GlyphTable.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;

using Rows = test::GlyphRows;
using test::RecordRows;

Bitmap Draw(const Rows& rows) {
    return test::DrawGlyph(rows);
}

// The character a record's closing code stands for: -9999 for '0', -1 to -9 for '1' to '9'.
char CharacterOf(const test::GlyphRecord& record) {
    return record.code == -9999 ? '0' : static_cast<char>('0' - record.code);
}

void Paste(Bitmap& picture, const Bitmap& glyph, int left, int top) {
    test::PasteInk(picture, glyph, left, top);
}

// The only reading the program makes: a 70 x 21 strip, white text, tolerance 25, step 1,
// trimmed, around a game origin at (300, 250) of a black window.
class ReadTextTest : public ::testing::Test {
protected:
    ReadTextTest() : recog_(screen_) {
        screen_.windowSnapshot = Bitmap(640, 480, kBlack);
        recog_.SetSource(42, kTokenGlyphSet);
    }
    static constexpr CornerRect kStrip{300 - 176, 250 - 146, 300 - 107, 250 - 126};

    std::string Read() const {
        return recog_.ReadText(kStrip, kWhite, kBlack, 25, 1, TextRecog::Trim::On);
    }
    // Draws glyphs left to right from strip column `left`, `gap` background columns apart.
    void Write(const std::vector<Bitmap>& glyphs, int left, int top, int gap) {
        int x = kStrip.x0 + left;
        for (const Bitmap& glyph : glyphs) {
            Paste(screen_.windowSnapshot, glyph, x, kStrip.y0 + top);
            x += glyph.Width() + gap;
        }
    }

    ScreenState screen_;
    TextRecog recog_;
};

TEST(GlyphTableTest, LayoutOfTheBuiltInSet) {
    ASSERT_EQ(GlyphTable.size(), 2379u);
    EXPECT_EQ(GlyphTable[0], 2001);
    EXPECT_EQ(GlyphTable[1], 2);
    EXPECT_EQ(GlyphTable[2], 0);
    EXPECT_EQ(GlyphTable[2378], 2000);
    const std::vector<test::GlyphRecord> records = test::GlyphRecords();
    ASSERT_EQ(records.size(), 45u);
    const std::string characters = "710538624951126357198047591638046427011298943";
    std::string read;
    for (const test::GlyphRecord& record : records) {
        ASSERT_FALSE(record.rows.empty());
        // Every row of a glyph spans the same width, starts with background and holds runs.
        const int width = std::accumulate(record.rows[0].begin(), record.rows[0].end(), 0);
        for (const auto& row : record.rows) {
            ASSERT_FALSE(row.empty());
            EXPECT_EQ(std::accumulate(row.begin(), row.end(), 0), width);
        }
        read += CharacterOf(record);
        EXPECT_TRUE(record.code == -9999 || (record.code >= -9 && record.code <= -1));
    }
    EXPECT_EQ(read, characters);
}

TEST(GlyphTableTest, EveryRecordReadsAsItsOwnCharacterOrAnEarlierTwin) {
    ScreenState screen;
    TextRecog recog(screen);
    recog.SetSource(0, kTokenGlyphSet);
    const std::vector<test::GlyphRecord> records = test::GlyphRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const char expected = CharacterOf(records[i]);
        EXPECT_EQ(recog.RecogniseGlyph(Draw(records[i].rows), kWhite, kBlack, 25), expected)
            << "record " << i + 1;
    }
}

TEST(GlyphTableTest, EveryRecordIsDrawnWithARowOfBackgroundAboveAndBelow) {
    const std::vector<GlyphPicture> glyphs = GlyphPictures(kTokenGlyphSet, kWhite, kBlack);
    const std::vector<test::GlyphRecord> records = test::GlyphRecords();
    ASSERT_EQ(glyphs.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Bitmap drawn = Draw(records[i].rows);
        const Bitmap& picture = glyphs[i].picture;
        EXPECT_EQ(glyphs[i].character, CharacterOf(records[i]));
        ASSERT_EQ(picture.Width(), drawn.Width());
        ASSERT_EQ(picture.Height(), drawn.Height() + 2);
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const bool border = y == 0 || y == picture.Height() - 1;
                ASSERT_EQ(picture.GetPixel(x, y), border ? kBlack : drawn.GetPixel(x, y - 1))
                    << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(GlyphPictures(4242, kWhite, kBlack).empty());
}

TEST(RunDescriptionTest, RunsPerRowEndedByZeroAndMinusOne) {
    Bitmap picture(5, 2, kBlack);
    picture.SetPixel(1, 0, kWhite);
    picture.SetPixel(2, 0, kWhite);
    picture.SetPixel(0, 1, kWhite);
    EXPECT_EQ(RunDescription(picture, kBlack),
              (std::vector<std::int32_t>{1, 2, 2, 0, 1, 4, 0, -1}));
    EXPECT_EQ(RunDescription(Bitmap{}, kBlack), (std::vector<std::int32_t>{-1}));
}

TEST_F(ReadTextTest, ReadsDigitsSeparatedByEmptyColumns) {
    Write({Draw(RecordRows(12)), Draw(RecordRows(8)), Draw(RecordRows(3))}, 10, 4, 1);
    EXPECT_EQ(Read(), "120");
    EXPECT_EQ(ParseNumber(Read()), 120);
}

TEST_F(ReadTextTest, ReadsGreyishTextWithinTheTolerance) {
    Bitmap one = Draw(RecordRows(12));
    for (int y = 0; y < one.Height(); ++y) {
        for (int x = 0; x < one.Width(); ++x) {
            if (one.GetPixel(x, y) == kWhite) {
                one.SetPixel(x, y, MakeColorRef(235, 240, 230));
            }
        }
    }
    Write({one, Draw(RecordRows(31))}, 20, 6, 0);
    EXPECT_EQ(Read(), "10");
}

TEST_F(ReadTextTest, TouchingGlyphsAreCutAsOneAndReadAsDot) {
    Bitmap one = Draw(RecordRows(12));
    Bitmap two = Draw(RecordRows(8));
    Write({one}, 10, 4, 0);
    // The one's last ink column is its column 5, the two's first is its column 1: drawn
    // from column 5, the two's ink starts right after the one's.
    Paste(screen_.windowSnapshot, two, kStrip.x0 + 10 + 5, kStrip.y0 + 4);
    EXPECT_EQ(Read(), ".");
    EXPECT_EQ(ParseNumber(Read()), 0);
}

TEST_F(ReadTextTest, EmptyStripReadsNothing) {
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(ParseNumber(Read()), 0);
}

TEST_F(ReadTextTest, InkAtTheStripEdges) {
    // A glyph cut by the right edge ends the reading; one cut by the left edge is skipped.
    const Bitmap zero = Draw(RecordRows(3));
    Write({zero}, -3, 4, 0);
    Write({Draw(RecordRows(12))}, 20, 4, 0);
    Write({zero}, 70 - 5, 4, 0);
    EXPECT_EQ(Read(), "1");
}

TEST_F(ReadTextTest, InkInTheStripsLastRowIsCutOffByTheTrimming) {
    // 13 rows ending on the strip's last row lose that row, and the 12 rows left match no
    // record of a zero.
    Write({Draw(RecordRows(3))}, 10, 21 - 13, 0);
    EXPECT_EQ(Read(), ".");
    Write({Draw(RecordRows(3))}, 30, 21 - 14, 0);
    EXPECT_EQ(Read(), ".0");
}

TEST(RecogniseGlyphTest, RunToleranceAndRowMismatches) {
    ScreenState screen;
    TextRecog recog(screen);
    recog.SetSource(0, kTokenGlyphSet);
    const auto read = [&](const Rows& rows) {
        return recog.RecogniseGlyph(Draw(rows), kWhite, kBlack, 25);
    };
    // The table's only 9-row seven.
    Rows seven = RecordRows(24);
    ASSERT_EQ(read(seven), '7');

    // Runs within 2 of the record do not count at all.
    Rows near = seven;
    near[1] = {3, 3, 1}; // 5 1 1
    near[4] = {1, 3, 3}; // 3 1 3
    EXPECT_EQ(read(near), '7');

    // Two runs off by 3 are tolerated...
    Rows two = seven;
    two[1] = {2, 4, 1}; // 5 1 1
    EXPECT_EQ(read(two), '7');
    // ...three are not. (Widening row 4 by 2 grows every other row's last run by 2.)
    Rows three = two;
    three[4] = {3, 4, 2}; // 3 1 3
    EXPECT_EQ(read(three), '.');

    // A row with a different number of runs never matches.
    Rows split = seven;
    split[0] = {1, 2, 1, 2, 1}; // 1 5 1
    EXPECT_EQ(read(split), '.');

    // A 12-row glyph can only match the one 12-row record.
    EXPECT_EQ(read(RecordRows(2)), '1');
    Rows shorter = seven;
    shorter.pop_back();
    EXPECT_EQ(read(shorter), '.');

    // No pixel of the text colour: '.'.
    EXPECT_EQ(recog.RecogniseGlyph(Bitmap(5, 5, kBlack), kWhite, kBlack, 25), '.');
    // A glyph set the table does not have reads nothing.
    recog.SetSource(0, 1999);
    EXPECT_EQ(read(seven), '.');
    recog.SetSource(0, 0);
    EXPECT_EQ(read(seven), '.');
}

TEST(ParseNumberTest, DigitsOnlyAndALeadingMinus) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"1.5", 15},
        {"-40", -40},
        {"", 0},
        {"4-0", 40},
        {"120", 120},
        {"..", 0},
        {"-", 0},
        {"0007", 7},
        {"1a2b3", 123},
        {"2147483647", 2147483647},
        {"99999999999999999999", 1661992959},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseNumber(text), value) << text;
    }
}

} // namespace
} // namespace tabrovo
