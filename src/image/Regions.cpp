#include "image/Regions.h"

#include "image/DibImage.h"
#include "image/PixelMatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

namespace tabrovo {
namespace {

// How many template pixels are put first by how much they differ from each other.
constexpr std::size_t kLeadingPixels = 16;

struct TemplatePixel {
    std::ptrdiff_t offset; // from the candidate position's top-left pixel in the picture
    std::uint32_t colour;
};

// The order in which a candidate position's pixels are compared. Which position is found
// does not depend on it; how fast a near-miss is rejected does. The most strongly coloured
// pixel comes first (the one farthest from the template's mean among equals): every place
// that has the first pixel's colour costs a second comparison, and pages are mostly greys,
// near-blacks and whites. Then each next one is the pixel farthest from all chosen so far,
// so that a background resembling most of the template fails within a pixel or two. The
// rest follow in raster order.
std::vector<TemplatePixel> ComparisonOrder(const Bitmap& templateBitmap, int pictureWidth) {
    const int width = templateBitmap.Width();
    const int height = templateBitmap.Height();
    std::vector<TemplatePixel> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    std::int64_t sums[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = templateBitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = row[x] & 0x00FFFFFFu;
            pixels.push_back({static_cast<std::ptrdiff_t>(y) * pictureWidth + x, colour});
            sums[0] += colour & 0xFF;
            sums[1] += (colour >> 8) & 0xFF;
            sums[2] += (colour >> 16) & 0xFF;
        }
    }
    const std::int64_t count = static_cast<std::int64_t>(pixels.size());
    const auto mean = static_cast<std::uint32_t>((sums[0] / count) | ((sums[1] / count) << 8) |
                                                 ((sums[2] / count) << 16));

    // nearest[i]: squared distance from pixel i to the closest pixel chosen so far (to the
    // mean before the first choice).
    std::vector<int> nearest(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        nearest[i] = SquaredDistance(pixels[i].colour, mean);
    }
    const std::size_t leading = std::min(kLeadingPixels, pixels.size());
    for (std::size_t chosen = 0; chosen < leading; ++chosen) {
        std::size_t best = chosen;
        for (std::size_t i = chosen + 1; i < pixels.size(); ++i) {
            const bool farther = nearest[i] > nearest[best];
            if (chosen > 0 ? farther
                           : Saturation(pixels[i].colour) > Saturation(pixels[best].colour) ||
                                 (Saturation(pixels[i].colour) == Saturation(pixels[best].colour) &&
                                  farther)) {
                best = i;
            }
        }
        // Move the choice to the front, keeping the others in raster order.
        std::rotate(pixels.begin() + static_cast<std::ptrdiff_t>(chosen),
                    pixels.begin() + static_cast<std::ptrdiff_t>(best),
                    pixels.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        std::rotate(nearest.begin() + static_cast<std::ptrdiff_t>(chosen),
                    nearest.begin() + static_cast<std::ptrdiff_t>(best),
                    nearest.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        for (std::size_t i = chosen + 1; i < pixels.size(); ++i) {
            nearest[i] =
                std::min(nearest[i], SquaredDistance(pixels[i].colour, pixels[chosen].colour));
        }
    }
    return pixels;
}

// For the sampled search (see TemplateSearch::Sampled): the colours looked for along a sampled
// row, and for every template row one pixel of it that has one of them.
struct RowProbes {
    std::vector<std::uint32_t> colours;
    // Per template row: the index in `colours` of its pixel's colour, and the pixel's column.
    std::vector<int> colourOf;
    std::vector<int> columnOf;
};

// More colours than this to look for along each sampled row, or more than half the template's
// height, and the plain scan does as well.
constexpr std::size_t kMostProbeColours = 4;

// The fewest colours that between them appear in every row of the template, the strongly
// coloured preferred: chosen one at a time, each the colour found in the most rows not yet
// covered, the most strongly coloured among equals (pages are mostly greys, near-blacks and
// whites, so a strong colour matches at few places by chance). Every row is given the
// left-most pixel of the colour that covered it. Nothing when too many colours are needed.
std::optional<RowProbes> ChooseRowProbes(const Bitmap& templateBitmap) {
    const int width = templateBitmap.Width();
    const int height = templateBitmap.Height();
    const std::size_t most = std::min(kMostProbeColours, static_cast<std::size_t>(height / 2));
    // Where each colour is: one entry per colour and row, at its left-most column there.
    struct Place {
        std::uint32_t colour;
        int row;
        int column;
    };
    std::vector<Place> places;
    places.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = templateBitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            places.push_back({row[x] & 0x00FFFFFFu, y, x});
        }
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.colour, a.row, a.column) < std::tie(b.colour, b.row, b.column);
    });
    places.erase(std::unique(places.begin(), places.end(),
                             [](const Place& a, const Place& b) {
                                 return a.colour == b.colour && a.row == b.row;
                             }),
                 places.end());

    RowProbes probes;
    probes.colourOf.assign(static_cast<std::size_t>(height), -1);
    probes.columnOf.assign(static_cast<std::size_t>(height), -1);
    int uncovered = height;
    while (uncovered > 0) {
        if (probes.colours.size() >= most) {
            return std::nullopt;
        }
        // The colour covering the most uncovered rows; `places` holds each colour's rows
        // together.
        std::size_t bestStart = 0;
        int bestRows = 0;
        for (std::size_t start = 0; start < places.size();) {
            std::size_t end = start;
            int rows = 0;
            for (; end < places.size() && places[end].colour == places[start].colour; ++end) {
                rows += probes.colourOf[static_cast<std::size_t>(places[end].row)] < 0 ? 1 : 0;
            }
            if (rows > bestRows ||
                (rows == bestRows && rows > 0 &&
                 Saturation(places[start].colour) > Saturation(places[bestStart].colour))) {
                bestStart = start;
                bestRows = rows;
            }
            start = end;
        }
        const std::uint32_t colour = places[bestStart].colour;
        const int index = static_cast<int>(probes.colours.size());
        probes.colours.push_back(colour);
        for (std::size_t k = bestStart; k < places.size() && places[k].colour == colour; ++k) {
            const auto row = static_cast<std::size_t>(places[k].row);
            if (probes.colourOf[row] < 0) {
                probes.colourOf[row] = index;
                probes.columnOf[row] = places[k].column;
                --uncovered;
            }
        }
    }
    return probes;
}

// One search of a picture for a template, at positions given by their top-left pixel.
// kExact: at tolerance 0, where the comparison is a plain equality.
template <bool kExact>
class TemplateSearch {
public:
    TemplateSearch(const Bitmap& picture, const Bitmap& templateBitmap, int tolerance)
        : picture_(picture), pixels_(ComparisonOrder(templateBitmap, picture.Width())),
          templateWidth_(templateBitmap.Width()), templateHeight_(templateBitmap.Height()),
          tolerance_(kExact ? 0 : tolerance),
          positions_(picture.Width() - templateBitmap.Width() + 1),
          lastTop_(picture.Height() - templateBitmap.Height()) {}

    // Every row of top edges in turn.
    bool Plain(Point& out) {
        for (int top = 0; top <= lastTop_; ++top) {
            if (const int left = FirstInRow(top); left < positions_) {
                return Found(left, top, out);
            }
        }
        return false;
    }

    // The search that reads only every h-th row of the picture, for a template h rows high.
    //
    // A template placed anywhere covers h consecutive rows of the picture, and of any h
    // consecutive rows exactly one is a multiple of h less one (h - 1, 2h - 1, ...). So the
    // top edges are taken in blocks of h, [kh, kh + h - 1], and at every top edge of block k
    // the template's row (kh + h - 1) - top lies on the sampled row kh + h - 1. Where the
    // template matches, that sampled row shows the probe pixel of that template row (see
    // ChooseRowProbes). The sampled row is read once per probe colour (one colour usually
    // covers every template row), marking where the colour is. Then the block's top edges are
    // taken from the top, each with the template row that lies on the sampled row, and the
    // whole template is compared only where that row's probe colour is marked. Top edges in
    // order, and left to right along each, is raster order: the first position that matches
    // is the one the plain scan finds, for a small part of the plain scan's reading.
    //
    // A probe colour that is marked at many places along the sampled row (the template's
    // background on a page of that colour) would have the whole template compared at each;
    // the top edges that depend on it are then scanned as the plain scan does, so that such a
    // page costs little more than the plain scan.
    bool Sampled(const RowProbes& probes, Point& out) {
        const int width = picture_.Width();
        const std::size_t colourCount = probes.colours.size();
        // Per probe colour: the marks along the sampled row, and where the first one is, or
        // -1 where there are so many that the plain scan is used.
        std::vector<std::uint8_t> marks(colourCount * static_cast<std::size_t>(width));
        std::vector<int> firstMark(colourCount);
        const int crowded = width / kCrowdedMarks;
        for (int blockTop = 0; blockTop <= lastTop_; blockTop += templateHeight_) {
            const int sampled = blockTop + templateHeight_ - 1;
            bool marked = false;
            for (std::size_t c = 0; c < colourCount; ++c) {
                std::uint8_t* colourMarks = marks.data() + c * static_cast<std::size_t>(width);
                const int count = MatchRun(picture_.Row(sampled), width, probes.colours[c],
                                           tolerance_, colourMarks);
                firstMark[c] = count > crowded ? -1 : NextMatch(colourMarks, 0, width);
                marked = marked || count > 0;
            }
            if (!marked) {
                continue;
            }
            for (int top = blockTop; top <= std::min(sampled, lastTop_); ++top) {
                const auto row = static_cast<std::size_t>(sampled - top);
                const auto c = static_cast<std::size_t>(probes.colourOf[row]);
                const int left =
                    firstMark[c] < 0
                        ? FirstInRow(top)
                        : FirstMarked(top, marks.data() + c * static_cast<std::size_t>(width),
                                      firstMark[c], probes.columnOf[row]);
                if (left < positions_) {
                    return Found(left, top, out);
                }
            }
        }
        return false;
    }

private:
    // Marks of a probe colour at more than one place in this many make its top edges be
    // scanned plainly: comparing the template at a place costs about as much as that scan
    // costs for so many places.
    static constexpr int kCrowdedMarks = 16;

    // Whether every template pixel from the `from`-th on (in comparison order) matches at
    // the position whose top-left pixel is `base`.
    bool MatchesFrom(const std::uint32_t* base, std::size_t from) const {
        for (std::size_t k = from; k < pixels_.size(); ++k) {
            if (!ChannelsMatch(base[pixels_[k].offset], pixels_[k].colour, tolerance_)) {
                return false;
            }
        }
        return true;
    }

    // The left edge of the first match along a row of top edges, or positions_: the places
    // where the template's first pixel matches are found sixteen at a time (vector
    // instructions), and the template is compared only there.
    int FirstInRow(int top) const {
        const std::uint32_t* rowStart = picture_.Row(top);
        const std::uint32_t* firstPixels = rowStart + pixels_.front().offset;
        const std::uint32_t firstColour = pixels_.front().colour;
        for (int left = NextMatchingPixel(firstPixels, 0, positions_, firstColour, tolerance_);
             left < positions_;
             left = NextMatchingPixel(firstPixels, left + 1, positions_, firstColour, tolerance_)) {
            if (MatchesFrom(rowStart + left, 1)) {
                return left;
            }
        }
        return positions_;
    }

    // The same where a probe pixel in `column` of the template is marked along the sampled
    // row: a mark at x stands for the left edge x - column.
    int FirstMarked(int top, const std::uint8_t* marks, int firstMark, int column) const {
        const int end = column + positions_;
        for (int x = NextMatch(marks, std::max(firstMark, column), end); x < end;
             x = NextMatch(marks, x + 1, end)) {
            if (MatchesFrom(picture_.Row(top) + (x - column), 0)) {
                return x - column;
            }
        }
        return positions_;
    }

    bool Found(int left, int top, Point& out) const {
        out = {left + templateWidth_ / 2, top + templateHeight_ / 2};
        return true;
    }

    const Bitmap& picture_;
    const std::vector<TemplatePixel> pixels_;
    const int templateWidth_;
    const int templateHeight_;
    const int tolerance_;
    // Left edges per row, and the last top edge.
    const int positions_;
    const int lastTop_;
};

} // namespace

Bitmap CropBitmap(const Bitmap& source, const CornerRect& corners) {
    const auto size = PictureSize(corners);
    if (!size) {
        return {};
    }
    Bitmap crop(size->width, size->height);
    // The part of the crop that lies on the source, in source coordinates.
    const int left = std::max(corners.x0, 0);
    const int top = std::max(corners.y0, 0);
    const int right = static_cast<int>(
        std::min<std::int64_t>(static_cast<std::int64_t>(corners.x1) + 1, source.Width()));
    const int bottom = static_cast<int>(
        std::min<std::int64_t>(static_cast<std::int64_t>(corners.y1) + 1, source.Height()));
    for (int y = top; y < bottom; ++y) {
        if (right > left) {
            std::copy(source.Row(y) + left, source.Row(y) + right,
                      crop.Row(y - corners.y0) + (left - corners.x0));
        }
    }
    return crop;
}

Bitmap GrabRegion(const ScreenState& screen, const CornerRect& corners) {
    const Point at = screen.snapshotOrigin;
    return CropBitmap(screen.windowSnapshot,
                      {corners.x0 - at.x, corners.y0 - at.y, corners.x1 - at.x, corners.y1 - at.y});
}

Size GetBitmapSize(const Bitmap& bitmap) {
    return bitmap.GetSize();
}

bool FindTemplate(const Bitmap& picture, const Bitmap& templateBitmap, Point& out, int tolerance) {
    const int templateWidth = templateBitmap.Width();
    const int templateHeight = templateBitmap.Height();
    if (templateBitmap.IsEmpty() || picture.IsEmpty() || templateWidth > picture.Width() ||
        templateHeight > picture.Height() || tolerance < 0) {
        return false;
    }
    const std::optional<RowProbes> probes = ChooseRowProbes(templateBitmap);
    if (tolerance == 0) {
        TemplateSearch<true> search(picture, templateBitmap, 0);
        return probes ? search.Sampled(*probes, out) : search.Plain(out);
    }
    TemplateSearch<false> search(picture, templateBitmap, tolerance);
    return probes ? search.Sampled(*probes, out) : search.Plain(out);
}

const Bitmap& RegionOf(const ScreenState& screen, const CornerRect& corners, Bitmap& scratch) {
    const Bitmap& snapshot = screen.windowSnapshot;
    if (corners.x0 == screen.snapshotOrigin.x && corners.y0 == screen.snapshotOrigin.y &&
        static_cast<std::int64_t>(corners.x1) - corners.x0 + 1 == snapshot.Width() &&
        static_cast<std::int64_t>(corners.y1) - corners.y0 + 1 == snapshot.Height()) {
        return snapshot;
    }
    scratch = GrabRegion(screen, corners);
    return scratch;
}

bool FindTemplateInRegion(const ScreenState& screen, const Bitmap& templateBitmap, Point& out,
                          const CornerRect& corners) {
    Bitmap scratch;
    const Bitmap& region = RegionOf(screen, corners, scratch);
    if (!FindTemplate(region, templateBitmap, out, screen.matchTolerance)) {
        return false;
    }
    out.x += corners.x0;
    out.y += corners.y0;
    return true;
}

std::optional<TemplateNearMatch> ClosestTemplateMatch(const Bitmap& picture,
                                                      const Bitmap& templateBitmap, int tolerance) {
    const int templateWidth = templateBitmap.Width();
    const int templateHeight = templateBitmap.Height();
    if (templateBitmap.IsEmpty() || templateWidth > picture.Width() ||
        templateHeight > picture.Height() || tolerance < 0) {
        return std::nullopt;
    }
    // The search's own order puts the pixels that tell places apart first, so that most places
    // pass the best count so far within a few pixels and are left.
    const std::vector<TemplatePixel> pixels = ComparisonOrder(templateBitmap, picture.Width());
    const int count = static_cast<int>(pixels.size());
    const auto difference = [](std::uint32_t a, std::uint32_t b) {
        int largest = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
        }
        return largest;
    };
    TemplateNearMatch best{{0, 0}, count, count + 1, 256};
    for (int py = 0; py + templateHeight <= picture.Height(); ++py) {
        for (int px = 0; px + templateWidth <= picture.Width(); ++px) {
            const std::uint32_t* base = picture.Row(py) + px;
            int differing = 0;
            int largest = 0;
            for (const TemplatePixel& pixel : pixels) {
                const int d = difference(base[pixel.offset], pixel.colour);
                largest = std::max(largest, d);
                differing += d > tolerance ? 1 : 0;
                if (differing > best.differingPixels) {
                    break;
                }
            }
            if (differing < best.differingPixels ||
                (differing == best.differingPixels && largest < best.largestDifference)) {
                best = {
                    {px + templateWidth / 2, py + templateHeight / 2}, count, differing, largest};
            }
        }
    }
    // Where the differing pixels lie at the best place, and how much of their bounding
    // rectangle they fill.
    const int left = best.centre.x - templateWidth / 2;
    const int top = best.centre.y - templateHeight / 2;
    Rect bounds{templateWidth, templateHeight, 0, 0};
    const auto differs = [&](int x, int y) {
        return difference(picture.Row(top + y)[left + x], templateBitmap.Row(y)[x] & 0x00FFFFFFu) >
               tolerance;
    };
    for (int y = 0; y < templateHeight; ++y) {
        for (int x = 0; x < templateWidth; ++x) {
            if (differs(x, y)) {
                bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                          std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1)};
            }
        }
    }
    if (best.differingPixels > 0) {
        const int area = bounds.Width() * bounds.Height();
        constexpr int kFilledPercent = 60;
        best.differingInOneBlock =
            area < count && best.differingPixels * 100 >= kFilledPercent * area;
    }
    return best;
}

std::uint64_t PixelDigest(const Bitmap& picture, const CornerRect& corners,
                          std::span<const CornerRect> skipped) {
    // FNV-1a over the pixels' colours, row by row.
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t digest = kOffsetBasis;
    const int left = std::max(corners.x0, 0);
    const int top = std::max(corners.y0, 0);
    const int right = std::min(corners.x1, picture.Width());
    const int bottom = std::min(corners.y1, picture.Height());
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* row = picture.Row(y);
        for (int x = left; x < right; ++x) {
            const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const CornerRect& r) {
                return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
            });
            if (!skip) {
                digest = (digest ^ (row[x] & 0x00FFFFFFu)) * kPrime;
            }
        }
    }
    return digest;
}

int CountColour(const Bitmap& picture, ColorRef colour, int tolerance) {
    const std::uint32_t wanted = Bitmap::FromColorRef(colour);
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            count += tolerance >= 0 && ChannelsMatch(row[x], wanted, tolerance) ? 1 : 0;
        }
    }
    return count;
}

int CountColourInRegion(const ScreenState& screen, ColorRef colour, const CornerRect& corners,
                        int tolerance) {
    Bitmap scratch;
    return CountColour(RegionOf(screen, corners, scratch), colour, tolerance);
}

bool FindColourRow(const Bitmap& picture, ColorRef colour, Point& out, const CornerRect& range,
                   RowScan scan, RangeEnd end, int tolerance) {
    const std::int64_t width = picture.Width();
    const std::int64_t height = picture.Height();
    const std::int64_t extra = end == RangeEnd::Inclusive ? 1 : 0;
    // A start before the picture's edge is clipped to it.
    const std::int64_t startColumn = std::clamp<std::int64_t>(range.x0, 0, width);
    const std::int64_t endColumn = std::min<std::int64_t>(range.x1 + extra, width);
    const std::int64_t startRow = std::clamp<std::int64_t>(range.y0, 0, height);
    const std::int64_t endRow = std::min<std::int64_t>(range.y1 + extra, height);
    if (startColumn == width || startRow == height) {
        return false;
    }
    out = {-1, -1};
    const std::uint32_t wanted = Bitmap::FromColorRef(colour);
    const std::int64_t rows = endRow - startRow;
    for (std::int64_t step = 0; step < rows && tolerance >= 0; ++step) {
        const int y =
            static_cast<int>(scan == RowScan::FromTop ? startRow + step : endRow - 1 - step);
        const std::uint32_t* row = picture.Row(y);
        for (std::int64_t x = startColumn; x < endColumn; ++x) {
            if (ChannelsMatch(row[x], wanted, tolerance)) {
                out = {static_cast<int>(x), y};
                return true;
            }
        }
    }
    return false;
}

bool Binarise(const Bitmap& picture, ColorRef colour, ColorRef otherColour, Bitmap& out,
              int tolerance) {
    DibImage image;
    if (!image.CopyFromBitmapHandle(picture)) {
        out = Bitmap{};
        return false;
    }
    const std::uint32_t wanted = Bitmap::FromColorRef(colour);
    const std::uint8_t matched[3] = {static_cast<std::uint8_t>(BlueOf(colour)),
                                     static_cast<std::uint8_t>(GreenOf(colour)),
                                     static_cast<std::uint8_t>(RedOf(colour))};
    const std::uint8_t other[3] = {static_cast<std::uint8_t>(BlueOf(otherColour)),
                                   static_cast<std::uint8_t>(GreenOf(otherColour)),
                                   static_cast<std::uint8_t>(RedOf(otherColour))};
    int count = 0;
    for (int row = 0; row < image.Height(); ++row) {
        std::uint8_t* pixel = image.RowBits(row);
        for (int x = 0; x < image.Width(); ++x, pixel += 3) {
            const std::uint32_t stored = pixel[0] | (static_cast<std::uint32_t>(pixel[1]) << 8) |
                                         (static_cast<std::uint32_t>(pixel[2]) << 16);
            const bool match = tolerance >= 0 && ChannelsMatch(stored, wanted, tolerance);
            std::copy(match ? matched : other, (match ? matched : other) + 3, pixel);
            count += match ? 1 : 0;
        }
    }
    out = image.ToBitmapHandle().value_or(Bitmap{});
    return count > 0;
}

} // namespace tabrovo
