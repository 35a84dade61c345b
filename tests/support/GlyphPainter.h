#pragma once

#include "image/Bitmap.h"

#include <cstdint>
#include <vector>

namespace tabrovo::test {

// Rows of runs, background first, as the glyph table writes a glyph.
using GlyphRows = std::vector<std::vector<int>>;

struct GlyphRecord {
    GlyphRows rows;
    std::int32_t code;
};

// The records of the built-in glyph set, in table order.
std::vector<GlyphRecord> GlyphRecords();
// The rows of record `number`, counting from 1 as the table does.
GlyphRows RecordRows(int number);
// Draws rows of runs in `ink` on `background`, each row padded on the right with background
// up to the widest row.
Bitmap DrawGlyph(const GlyphRows& rows, ColorRef ink = 0xFFFFFF, ColorRef background = 0x000000);
// Draws the glyph's ink onto the picture, leaving what lies under its background alone.
void PasteInk(Bitmap& picture, const Bitmap& glyph, int left, int top,
              ColorRef background = 0x000000);

} // namespace tabrovo::test
