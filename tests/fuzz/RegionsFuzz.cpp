// Template search and the region operations on arbitrary pictures and rectangles. The
// template search finds exactly what a plain scan of every position finds.

#include "FuzzInput.h"
#include "image/Regions.h"

#include <cstdlib>

namespace {

tabrovo::Bitmap Picture(tabrovo::fuzz::FuzzInput& input, int width, int height, bool small) {
    tabrovo::Bitmap picture(width, height);
    // Few colours make matches likely; a byte picks one of four from a small palette.
    const tabrovo::ColorRef palette[4] = {0x000000, 0xFFFFFF, input.Colour(), input.Colour()};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t b = input.Byte();
            picture.SetPixel(x, y, small ? palette[b & 3] : palette[(b >> 2) & 3]);
        }
    }
    return picture;
}

bool Near(tabrovo::ColorRef a, tabrovo::ColorRef b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) {
            return false;
        }
    }
    return true;
}

// FindTemplate as its contract says it: every position in raster order, every pixel, and
// the centre (halves rounded down) of the first position where all match.
bool FindPlain(const tabrovo::Bitmap& picture, const tabrovo::Bitmap& templ, int tolerance,
               tabrovo::Point& out) {
    if (templ.IsEmpty() || picture.IsEmpty() || templ.Width() > picture.Width() ||
        templ.Height() > picture.Height()) {
        return false;
    }
    for (int top = 0; top + templ.Height() <= picture.Height(); ++top) {
        for (int left = 0; left + templ.Width() <= picture.Width(); ++left) {
            bool all = true;
            for (int y = 0; y < templ.Height() && all; ++y) {
                for (int x = 0; x < templ.Width() && all; ++x) {
                    all =
                        Near(picture.GetPixel(left + x, top + y), templ.GetPixel(x, y), tolerance);
                }
            }
            if (all) {
                out = {left + templ.Width() / 2, top + templ.Height() / 2};
                return true;
            }
        }
    }
    return false;
}

// The search finds exactly what the plain scan finds: whether, and the first place.
void CheckFindTemplate(const tabrovo::Bitmap& picture, const tabrovo::Bitmap& templ,
                       int tolerance) {
    tabrovo::Point found{-1, -1};
    tabrovo::Point plain{-1, -1};
    const bool fast = tabrovo::FindTemplate(picture, templ, found, tolerance);
    if (fast != FindPlain(picture, templ, tolerance, plain) || found != plain) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tabrovo;
    fuzz::FuzzInput input(data, size);
    const int width = input.Range(0, 48);
    const int height = input.Range(0, 48);
    const int templateWidth = input.Range(0, 12);
    const int templateHeight = input.Range(0, 12);
    const int tolerance = input.Byte() % 64;
    const CornerRect corners{input.Range(0, 80) - 20, input.Range(0, 80) - 20,
                             input.Range(0, 80) - 20, input.Range(0, 80) - 20};
    const Bitmap picture = Picture(input, width, height, false);
    const Bitmap templ = Picture(input, templateWidth, templateHeight, true);

    CheckFindTemplate(picture, templ, tolerance);
    // The same picture widened with a colour of the input's choosing: along wide rows the
    // template's colours can be few, as the search's sampled rows take them one by one.
    const ColorRef padding = input.Colour();
    if (!picture.IsEmpty()) {
        Bitmap wide(picture.Width() + 160, picture.Height(), padding);
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                wide.SetPixel(x, y, picture.GetPixel(x, y));
            }
        }
        CheckFindTemplate(wide, templ, tolerance);
    }
    const Bitmap crop = CropBitmap(picture, corners);
    CountColour(crop, picture.IsEmpty() ? 0 : picture.GetPixel(0, 0), tolerance);
    Point row{7, 7};
    for (const RowScan scan : {RowScan::FromTop, RowScan::FromBottom}) {
        for (const RangeEnd end : {RangeEnd::Exclusive, RangeEnd::Inclusive}) {
            if (FindColourRow(picture, 0xFFFFFF, row, corners, scan, end, tolerance) &&
                row.x >= 0 && picture.GetPixel(row.x, row.y) != 0xFFFFFF && tolerance == 0) {
                std::abort();
            }
        }
    }
    Bitmap binary;
    Binarise(picture, 0xFFFFFF, 0x000000, binary, tolerance);
    if (binary.Width() != picture.Width() || binary.Height() != picture.Height()) {
        std::abort();
    }
    return 0;
}
