/*
 * Reads a line of text out of the window snapshot. ReadText binarises the strip to the text and
 * background colours, then cuts it into glyphs at empty columns with FindGlyphStart and
 * FindGlyphEnd. It can trim each glyph box to its inked rows before handing it to RecogniseGlyph.
 * RecogniseGlyph turns the glyph into a run description, and LookUp compares that record by record
 * with the set FindSet locates in GlyphTable under the id SetSource stored in glyphSetId.
 * GlyphPictures walks the same records to draw them, and ParseNumber turns text that has been read
 * into a number.
 */
#include "textrecog/TextRecog.h"

#include "image/Regions.h"
#include "textrecog/GlyphTable.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tabrovo {
namespace {

// Only the low 24 bits of each pixel are compared, so whatever the top byte holds never hides ink.
bool ColumnHasInk(const Bitmap& strip, int column, std::uint32_t ink) {
    for (int y = 0; y < strip.Height(); ++y) {
        if ((strip.Row(y)[column] & 0x00FFFFFFu) == ink) {
            return true;
        }
    }
    return false;
}

// A record ends with a negative code. -1 to -9 give '1' to '9' ('0' - (-3) is '3'), -9999 gives
// '0', and any other code gives the character whose value is -code.
char CharacterOfCode(std::int32_t code) {
    if (code == -9999) {
        return '0';
    }
    if (code >= -9 && code <= -1) {
        return static_cast<char>('0' - code);
    }
    return static_cast<char>(-code);
}

// Where one glyph set lies in the table.
struct GlyphSet {
    // The index just past the set's three header values.
    std::size_t first; // the first record value
    std::size_t end;   // the closing 2000, or the table's end
    std::int32_t runTolerance;
    std::int32_t allowedRowMismatches;
};

// Sets follow each other, each opened by its id, tolerance and allowed mismatches and
// closed by 2000; only those header positions are taken for an id.
std::optional<GlyphSet> FindSet(std::int32_t setId) {
    // Each pass starts at a set header and scans from at + 3, so the header's own values never end
    // the set. The next header is read just past the closing 2000, and when fewer than three
    // values remain no set is found.
    std::size_t at = 0;
    while (at + 2 < GlyphTable.size()) {
        std::size_t end = at + 3;
        while (end < GlyphTable.size() && GlyphTable[end] != kGlyphSetEnd) {
            ++end;
        }
        if (GlyphTable[at] == setId) {
            return GlyphSet{at + 3, end, GlyphTable[at + 1], GlyphTable[at + 2]};
        }
        at = end + 1;
    }
    return std::nullopt;
}

// Walks the set's records in order and answers the character of the first one the
// description matches. Both sequences end rows with 0; the description ends with -1 and a
// record with its (negative) character code.
char LookUp(const std::vector<std::int32_t>& description, const GlyphSet& set) {
    // i walks the table and d the description. badRuns counts runs that differ by more than the
    // tolerance, and rowMismatches counts rows where one side ended sooner. nextRecord clears all
    // three whenever a record is left.
    std::size_t i = set.first;
    std::size_t d = 0;
    int badRuns = 0;
    int rowMismatches = 0;
    auto nextRecord = [&] {
        d = 0;
        badRuns = 0;
        rowMismatches = 0;
    };
    while (i < set.end) {
        const std::int32_t recordValue = GlyphTable[i];
        const std::int32_t glyphValue = description[d];
        // Both ended together: the record matches only if both counts are within the set's limits;
        // otherwise i steps past the code to the next record.
        if (recordValue < 0 && glyphValue < 0) {
            if (badRuns <= set.runTolerance && rowMismatches <= set.allowedRowMismatches) {
                return CharacterOfCode(recordValue);
            }
            ++i;
            nextRecord();
            continue;
        }
        // The record ran out of rows while the description has more, so it fails.
        if (recordValue < 0) {
            ++i;
            nextRecord();
            continue;
        }
        // The description ran out first, so the rest of the record, its code included, is skipped.
        if (glyphValue < 0) {
            while (i < set.end && GlyphTable[i] >= 0) {
                ++i;
            }
            ++i;
            nextRecord();
            continue;
        }
        // For example, record row 3,4,2,0 against description row 3,4,0: the 2 is skipped, one
        // mismatch is counted, and then the two 0s are compared so both move to their next rows.
        if (glyphValue == 0 && recordValue != 0) {
            ++rowMismatches;
            while (i < set.end && GlyphTable[i] > 0) {
                ++i;
            }
            if (i >= set.end || GlyphTable[i] < 0) {
                continue;
            }
        } else if (recordValue == 0 && glyphValue != 0) {
            ++rowMismatches;
            while (description[d] > 0) {
                ++d;
            }
            if (description[d] < 0) {
                continue;
            }
        }
        // With tolerance 1, runs of 5 and 7 count as bad but 5 and 6 do not. Row ends compare 0
        // with 0 and never count.
        if (std::abs(description[d] - GlyphTable[i]) > set.runTolerance) {
            ++badRuns;
        }
        ++i;
        ++d;
    }
    return '.';
}

} // namespace

void TextRecog::SetSource(WindowHandle sourceWindow, std::int32_t setId) {
    window = sourceWindow;
    glyphSetId = setId;
}

std::string TextRecog::ReadText(const CornerRect& corners, ColorRef textColour,
                                ColorRef backgroundColour, int tolerance, int step,
                                Trim trim) const {
    // Strip columns are offsets from corners.x0, which is why the glyph box adds x0 back.
    Bitmap strip;
    Binarise(GrabRegion(screen_, corners), textColour, backgroundColour, strip, tolerance);
    std::string result;
    int start = 0;
    while (true) {
        // The start is the empty column before the ink and the end the first empty column after
        // it. The box therefore spans both blank borders, as the table's records expect.
        const int glyphStart = FindGlyphStart(strip, start, textColour);
        if (glyphStart == -1) {
            break;
        }
        const int glyphEnd = FindGlyphEnd(strip, glyphStart + 1, textColour);
        if (glyphEnd == -1) {
            break;
        }
        CornerRect box{corners.x0 + glyphStart, corners.y0, corners.x0 + glyphEnd, corners.y1};
        if (trim == Trim::On) {
            // The rows are searched up to, not including, the strip's last row.
            const CornerRect inked{glyphStart, 0, glyphEnd, corners.y1 - corners.y0};
            Point top{-1, -1};
            Point bottom{-1, -1};
            FindColourRow(strip, textColour, top, inked, RowScan::FromTop, RangeEnd::Exclusive, 0);
            FindColourRow(strip, textColour, bottom, inked, RowScan::FromBottom,
                          RangeEnd::Exclusive, 0);
            // The box is narrowed to the rows between the first and last inked row found within
            // the glyph's columns.
            box.y0 = corners.y0 + top.y;
            box.y1 = corners.y0 + bottom.y;
        }
        // The glyph is grabbed from the snapshot again and binarised in RecogniseGlyph, not cut
        // from the strip.
        result += RecogniseGlyph(GrabRegion(screen_, box), textColour, backgroundColour, tolerance);
        // Always move forward, whatever the step, so that no glyph is read twice.
        const int next = glyphEnd + step - 1;
        // With glyphEnd 14 and step 1, the search resumes at 14, the closing empty column that
        // FindGlyphStart needs to see first. With step 0, start 10 and glyphEnd 11, next is 10, so
        // start becomes 11.
        start = next > start ? next : start + 1;
    }
    return result;
}

char TextRecog::RecogniseGlyph(const Bitmap& glyph, ColorRef textColour, ColorRef backgroundColour,
                               int tolerance) const {
    Bitmap twoColour;
    if (!Binarise(glyph, textColour, backgroundColour, twoColour, tolerance)) {
        return '.';
    }
    // The set is looked up again for every glyph, so the read follows whatever glyphSetId holds at
    // the time.
    const auto set = FindSet(glyphSetId);
    if (!set) {
        return '.';
    }
    return LookUp(RunDescription(twoColour, backgroundColour), *set);
}

// Ink counts as a glyph start only after an empty column has been seen. For example, columns 0 to
// 2 inked, column 3 empty and column 4 inked give 3. A negative fromColumn is treated as 0.
int FindGlyphStart(const Bitmap& strip, int fromColumn, ColorRef textColour) {
    const std::uint32_t ink = Bitmap::FromColorRef(textColour);
    bool emptySeen = false;
    for (int column = fromColumn < 0 ? 0 : fromColumn; column < strip.Width(); ++column) {
        const bool hasInk = ColumnHasInk(strip, column, ink);
        if (!emptySeen) {
            emptySeen = !hasInk;
        } else if (hasInk) {
            return column - 1;
        }
    }
    return -1;
}

int FindGlyphEnd(const Bitmap& strip, int fromColumn, ColorRef textColour) {
    const std::uint32_t ink = Bitmap::FromColorRef(textColour);
    for (int column = fromColumn < 0 ? 0 : fromColumn; column < strip.Width(); ++column) {
        if (!ColumnHasInk(strip, column, ink)) {
            return column;
        }
    }
    return -1;
}

// The runs alternate from the row's first pixel without marking which colour comes first. For
// example, a row of 2 background, 3 ink and 1 background gives 2,3,1,0. Every run is at least 1,
// so 0 only ends rows, and a picture with no rows gives just -1.
std::vector<std::int32_t> RunDescription(const Bitmap& picture, ColorRef backgroundColour) {
    const std::uint32_t background = Bitmap::FromColorRef(backgroundColour);
    std::vector<std::int32_t> description;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint32_t* row = picture.Row(y);
        std::int32_t run = 0;
        bool runIsBackground = false;
        for (int x = 0; x < picture.Width(); ++x) {
            const bool isBackground = (row[x] & 0x00FFFFFFu) == background;
            if (run > 0 && isBackground != runIsBackground) {
                description.push_back(run);
                run = 0;
            }
            runIsBackground = isBackground;
            ++run;
        }
        if (run > 0) {
            description.push_back(run);
        }
        description.push_back(0);
    }
    description.push_back(-1);
    return description;
}

std::vector<GlyphPicture> GlyphPictures(std::int32_t glyphSetId, ColorRef ink,
                                        ColorRef background) {
    std::vector<GlyphPicture> glyphs;
    const std::optional<GlyphSet> set = FindSet(glyphSetId);
    if (!set) {
        return glyphs;
    }
    std::vector<std::vector<std::int32_t>> rows;
    std::vector<std::int32_t> row;
    // Positive values are runs, 0 closes a row, and a negative value is the code that closes the
    // record and triggers the drawing.
    for (std::size_t i = set->first; i < set->end; ++i) {
        const std::int32_t value = GlyphTable[i];
        if (value > 0) {
            row.push_back(value);
        } else if (value == 0) {
            rows.push_back(std::move(row));
            row.clear();
        } else {
            // A row's runs alternate background and ink from the left; a row that ends early
            // is background to the glyph's width.
            int width = 0;
            for (const auto& runs : rows) {
                int length = 0;
                for (const std::int32_t run : runs) {
                    length += run;
                }
                width = std::max(width, length);
            }
            // The width is that of the longest row, and the height is the row count plus 2. Rows
            // are drawn at y + 1, leaving the top and bottom rows as background.
            GlyphPicture glyph{CharacterOfCode(value),
                               Bitmap(width, static_cast<int>(rows.size()) + 2, background)};
            for (std::size_t y = 0; y < rows.size(); ++y) {
                int x = 0;
                bool inked = false;
                for (const std::int32_t run : rows[y]) {
                    for (int k = 0; k < run && x < width; ++k, ++x) {
                        if (inked) {
                            glyph.picture.SetPixel(x, static_cast<int>(y) + 1, ink);
                        }
                    }
                    inked = !inked;
                }
            }
            glyphs.push_back(std::move(glyph));
            rows.clear();
            row.clear();
        }
    }
    return glyphs;
}

// For example, "-12a3" gives -123, "1-2" gives 12 because the minus is not first, and empty text
// gives 0.
std::int32_t ParseNumber(std::string_view text) {
    // Unsigned arithmetic wraps like the 32-bit original instead of overflowing.
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
        }
    }
    if (!text.empty() && text.front() == '-') {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace tabrovo
