#pragma once

#include "image/Bitmap.h"
#include "image/Colour.h"
#include "image/Geometry.h"
#include "image/ScreenState.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tabrovo {

// Region operations on pictures: crops of the window snapshot, template search, colour
// counting and row finding, binarising. A pixel matches a colour within tolerance t when
// each of its three channels lies within t of the colour's; t = 0 asks for equality.

// A new picture of the corner rectangle of `source`; pixels outside the source read black.
// An empty or absurdly large rectangle gives an empty bitmap.
Bitmap CropBitmap(const Bitmap& source, const CornerRect& corners);
// A crop of the window snapshot, in window coordinates; what the snapshot does not hold
// reads black.
Bitmap GrabRegion(const ScreenState& screen, const CornerRect& corners);
// The same without a copy where the snapshot is exactly that part of the window (as when it
// was taken for a search of the region); otherwise the crop, made in `scratch`.
const Bitmap& RegionOf(const ScreenState& screen, const CornerRect& corners, Bitmap& scratch);
Size GetBitmapSize(const Bitmap& bitmap);

// Searches positions in raster order (top row first, left to right) and answers the centre
// (halves rounded down) of the first one where every template pixel matches. An empty
// template, or one larger than the picture, is found nowhere.
bool FindTemplate(const Bitmap& picture, const Bitmap& templateBitmap, Point& out, int tolerance);
// FindTemplate in a crop of the window snapshot at the screen's match tolerance; the
// centre is given in window coordinates.
bool FindTemplateInRegion(const ScreenState& screen, const Bitmap& templateBitmap, Point& out,
                          const CornerRect& corners);

// How close a template comes to matching at its best place, for telling a user why it was
// not found: the place where the fewest of its pixels lie beyond the tolerance (the first such
// place in raster order), and by how much the worst of them is off.
struct TemplateNearMatch {
    // The place's centre, as FindTemplate gives it.
    Point centre;
    int pixelCount = 0;
    // Pixels with a channel beyond the tolerance.
    int differingPixels = 0;
    // The largest channel difference of any pixel there.
    int largestDifference = 0;
    // Whether the differing pixels fill most of one rectangle and leave the rest of the
    // template alone, as where something in front covers part of it; scattered differences
    // are something else that happens to look a little like it.
    bool differingInOneBlock = false;

    friend bool operator==(const TemplateNearMatch&, const TemplateNearMatch&) = default;
};
// Nothing for an empty template or one larger than the picture. Costs a full search, so it is
// asked only when somebody wants to know.
std::optional<TemplateNearMatch> ClosestTemplateMatch(const Bitmap& picture,
                                                      const Bitmap& templateBitmap, int tolerance);

// A digest of the pixels of a part of the picture (clipped to it), to tell whether it changed;
// pixels inside any of the `skipped` rectangles count for nothing.
std::uint64_t PixelDigest(const Bitmap& picture, const CornerRect& corners,
                          std::span<const CornerRect> skipped = {});

int CountColour(const Bitmap& picture, ColorRef colour, int tolerance);
int CountColourInRegion(const ScreenState& screen, ColorRef colour, const CornerRect& corners,
                        int tolerance);

enum class RowScan { FromTop, FromBottom };
enum class RangeEnd { Exclusive, Inclusive };

// The top-most (or bottom-most) row of the rectangle holding the colour, with the left-most
// such pixel of that row. The rectangle is clipped to the picture; when it starts past the
// picture's right or bottom edge the search fails and `out` is left alone, otherwise `out`
// is (-1, -1) when nothing is found.
bool FindColourRow(const Bitmap& picture, ColorRef colour, Point& out, const CornerRect& range,
                   RowScan scan, RangeEnd end, int tolerance);

// Turns every pixel that matches `colour` into exactly that colour and every other pixel into
// `otherColour`. `out` always receives the result; true when at least one pixel matched.
bool Binarise(const Bitmap& picture, ColorRef colour, ColorRef otherColour, Bitmap& out,
              int tolerance);

} // namespace tabrovo
