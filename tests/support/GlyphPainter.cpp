#include "GlyphPainter.h"

#include "textrecog/GlyphTable.h"

#include <algorithm>
#include <numeric>

namespace tabrovo::test {

std::vector<GlyphRecord> GlyphRecords() {
    std::vector<GlyphRecord> records;
    GlyphRecord current;
    std::vector<int> row;
    for (std::size_t i = 3; i + 1 < GlyphTable.size(); ++i) {
        const std::int32_t value = GlyphTable[i];
        if (value > 0) {
            row.push_back(value);
        } else if (value == 0) {
            current.rows.push_back(row);
            row.clear();
        } else {
            current.code = value;
            records.push_back(current);
            current = GlyphRecord{};
        }
    }
    return records;
}

GlyphRows RecordRows(int number) {
    return GlyphRecords().at(static_cast<std::size_t>(number - 1)).rows;
}

Bitmap DrawGlyph(const GlyphRows& rows, ColorRef ink, ColorRef background) {
    int width = 0;
    for (const auto& row : rows) {
        width = std::max(width, std::accumulate(row.begin(), row.end(), 0));
    }
    Bitmap glyph(width, static_cast<int>(rows.size()), background);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        int x = 0;
        bool inked = false;
        for (const int run : rows[y]) {
            for (int i = 0; i < run; ++i, ++x) {
                glyph.SetPixel(x, static_cast<int>(y), inked ? ink : background);
            }
            inked = !inked;
        }
    }
    return glyph;
}

void PasteInk(Bitmap& picture, const Bitmap& glyph, int left, int top, ColorRef background) {
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            const int px = left + x;
            const int py = top + y;
            if (glyph.GetPixel(x, y) != background && px >= 0 && py >= 0 && px < picture.Width() &&
                py < picture.Height()) {
                picture.SetPixel(px, py, glyph.GetPixel(x, y));
            }
        }
    }
}

} // namespace tabrovo::test
