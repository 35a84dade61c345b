#pragma once

#include "base/WindowHandle.h"
#include "image/Bitmap.h"
#include "image/Colour.h"
#include "image/Geometry.h"
#include "image/ScreenState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

// Reads a short line of text drawn in one colour on a plain background out of the window
// snapshot, by cutting it into glyphs at empty columns and looking each glyph's run-length
// shape up in the built-in glyph table.
class TextRecog {
public:
    enum class Trim { Off, On };

    explicit TextRecog(const ScreenState& screen) : screen_(screen) {}

    void SetSource(WindowHandle window, std::int32_t glyphSetId);
    // One character per glyph found in the corner rectangle (window coordinates), '.' for a
    // glyph that matches no record. `step` moves the next search on from the empty column
    // that closed a glyph (1: start at that column).
    std::string ReadText(const CornerRect& corners, ColorRef textColour, ColorRef backgroundColour,
                         int tolerance, int step, Trim trim) const;
    // The glyph's character, or '.'.
    char RecogniseGlyph(const Bitmap& glyph, ColorRef textColour, ColorRef backgroundColour,
                        int tolerance) const;

    WindowHandle window = kNoWindow;
    std::int32_t glyphSetId = 0;

private:
    const ScreenState& screen_;
};

// In a two-colour strip: the empty column just before the first ink that follows an empty
// column, searching from `fromColumn`; -1 when there is none. Ink touching the strip's left
// edge without an empty column before it is skipped.
int FindGlyphStart(const Bitmap& strip, int fromColumn, ColorRef textColour);
// The first column at or after `fromColumn` without ink; -1 when the ink runs to the edge.
int FindGlyphEnd(const Bitmap& strip, int fromColumn, ColorRef textColour);

// The run description of a picture: per row, top first, the lengths of its runs of
// background and ink from the left, then 0; -1 after the last row.
std::vector<std::int32_t> RunDescription(const Bitmap& picture, ColorRef backgroundColour);

// A glyph of a set drawn as a picture: its record's ink in one colour on the background, with a
// row of background above and below (the records hold the columns beside the ink already).
struct GlyphPicture {
    char character = '.';
    Bitmap picture;
};
// Every record of the set drawn so, in the set's order; none for an unknown set.
std::vector<GlyphPicture> GlyphPictures(std::int32_t glyphSetId, ColorRef ink, ColorRef background);

// The digits of the text as a number, every other character ignored; a '-' in first place
// makes it negative.
std::int32_t ParseNumber(std::string_view text);

} // namespace tabrovo
