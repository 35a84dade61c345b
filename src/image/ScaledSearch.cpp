/*
 * Finds a small template drawn enlarged with nearest-neighbour sampling in a picture. The
 * constructor orders the template's pixels once with ComparisonOrder. It then stores one Sampling
 * for every scale above 1 and every pairing of column and row patterns from EnlargementPatterns.
 * Find scans each picture row for the first pixel's colour and, at each hit, checks each
 * sampling's remaining pixels in stored order until one differs. MeasuredScales reruns the search
 * on a cut-out around a match to bracket its scale.
 */
#include "image/ScaledSearch.h"

#include "image/PixelMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace tabrovo {
namespace {

// Sub-pixel offsets tried per pixel: every distinct sampling of a template a few dozen pixels
// wide shows up at this resolution. The half step keeps clear of exact ties.
constexpr int kOffsetSteps = 256;
// How many template pixels are put first by how much they differ from each other.
constexpr std::size_t kLeadingPixels = 16;

// Template pixel positions in the order they are compared. The first is the most strongly
// coloured one: greys and near-blacks fill whole pages, and every place that has the first
// pixel's colour costs a try at every scale. The next ones differ most from those before,
// so that a near miss fails early; the rest follow in raster order.
std::vector<Point> ComparisonOrder(const Bitmap& templateBitmap) {
    std::vector<Point> points;
    for (int y = 0; y < templateBitmap.Height(); ++y) {
        for (int x = 0; x < templateBitmap.Width(); ++x) {
            points.push_back({x, y});
        }
    }
    const auto colour = [&](Point p) { return templateBitmap.Row(p.y)[p.x] & 0x00FFFFFFu; };
    // Ties on saturation keep the earliest pixel in raster order, since max_element returns the
    // first largest.
    const auto first = std::max_element(points.begin(), points.end(), [&](Point a, Point b) {
        return Saturation(colour(a)) < Saturation(colour(b));
    });
    std::rotate(points.begin(), first, first + 1);
    const std::size_t leading = std::min(kLeadingPixels, points.size());
    // Greedy farthest-point choice: each round takes, from the pixels not yet placed, the one
    // whose nearest colour among those already placed lies farthest, and moves it to slot chosen.
    for (std::size_t chosen = 1; chosen < leading; ++chosen) {
        std::size_t best = chosen;
        int bestDistance = -1;
        for (std::size_t i = chosen; i < points.size(); ++i) {
            int nearest = SquaredDistance(colour(points[i]), colour(points[0]));
            for (std::size_t j = 1; j < chosen; ++j) {
                nearest = std::min(nearest, SquaredDistance(colour(points[i]), colour(points[j])));
            }
            // Strictly greater keeps the earlier candidate on ties; starting at -1 means a
            // candidate is taken even at distance 0, as in a one-colour template.
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = i;
            }
        }
        // Rotating one element forward, rather than swapping, keeps the unplaced pixels in their
        // previous order, so the tail stays in raster order.
        std::rotate(points.begin() + static_cast<std::ptrdiff_t>(chosen),
                    points.begin() + static_cast<std::ptrdiff_t>(best),
                    points.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return points;
}

} // namespace

// Example, 3 pixels at scale 1.5: device columns are floor(offset + 0.75), floor(offset + 2.25)
// and floor(offset + 3.75). Offsets below 0.25 or from 0.75 give {0, 2, 3}, and offsets between
// give {0, 1, 3}, so the 256 steps collapse into two patterns.
std::vector<std::vector<int>> EnlargementPatterns(int count, double scale) {
    std::set<std::vector<int>> patterns;
    for (int step = 0; step < kOffsetSteps; ++step) {
        // Source pixel i covers the device span from offset + i x scale; its centre lies on
        // the device pixel nearest to offset + (i + 0.5) x scale - 0.5.
        const double offset = (step + 0.5) / kOffsetSteps;
        std::vector<int> pattern(static_cast<std::size_t>(count));
        int origin = 0;
        for (int i = 0; i < count; ++i) {
            const int device = static_cast<int>(std::floor(offset + (i + 0.5) * scale));
            if (i == 0) {
                origin = device;
            }
            pattern[static_cast<std::size_t>(i)] = device - origin;
        }
        // The set drops duplicate patterns and hands back the rest in lexicographic order.
        patterns.insert(std::move(pattern));
    }
    return {patterns.begin(), patterns.end()};
}

std::vector<double> EveryPageScale() {
    std::vector<double> scales;
    // Each step multiplies by 1.04, giving 36 scales from 1.07 to about 4.22; the next one, about
    // 4.39, passes 4.3.
    for (double scale = 1.07; scale <= 4.3; scale *= 1.04) {
        scales.push_back(scale);
    }
    return scales;
}

ScaleRange MeasuredScales(const Bitmap& picture, const Bitmap& templateBitmap,
                          const ScaledMatch& match, int tolerance) {
    // Finer steps, half a percent apart, as far as a small template's drawings look alike.
    constexpr int kFineSteps = 24;
    constexpr double kFineStep = 0.005;
    // Covers the template drawn at the largest fine scale, plus two pixels. For example, scale 2
    // and a 13-pixel template give ceil(2 × 1.12 × 13) + 2 = 32, a window up to 64 pixels across.
    const int reach =
        static_cast<int>(std::ceil(match.scale * (1 + kFineSteps * kFineStep) *
                                   std::max(templateBitmap.Width(), templateBitmap.Height()))) +
        2;
    const CornerRect around{std::max(match.centre.x - reach, 0),
                            std::max(match.centre.y - reach, 0),
                            std::min(match.centre.x + reach, picture.Width()),
                            std::min(match.centre.y + reach, picture.Height())};
    // Searching a copy of the neighbourhood keeps each of the 49 trial searches small and near
    // this match.
    Bitmap part(around.x1 - around.x0, around.y1 - around.y0);
    for (int y = 0; y < part.Height(); ++y) {
        std::copy(picture.Row(around.y0 + y) + around.x0, picture.Row(around.y0 + y) + around.x1,
                  part.Row(y));
    }
    double smallest = 0;
    double largest = 0;
    // Steps run from 0.88 to 1.12 times the match's scale. A trial scale of 1 or less yields an
    // empty template, whose Find finds nothing.
    for (int step = -kFineSteps; step <= kFineSteps; ++step) {
        const double scale = match.scale * (1 + step * kFineStep);
        const double scales[] = {scale};
        if (ScaledTemplate(templateBitmap, scales).Find(part, tolerance)) {
            // Zero stands for no match yet. The range spans the first and last matching scales,
            // without checking that the scales between them matched.
            smallest = smallest == 0 ? scale : smallest;
            largest = scale;
        }
    }
    return smallest > 0 ? ScaleRange{smallest, largest} : ScaleRange{match.scale, match.scale};
}

ScaledTemplate::ScaledTemplate(const Bitmap& templateBitmap, std::span<const int> scalesPercent)
    : ScaledTemplate(templateBitmap, [&] {
          std::vector<double> scales;
          for (const int percent : scalesPercent) {
              scales.push_back(percent / 100.0);
          }
          return scales;
      }()) {}

ScaledTemplate::ScaledTemplate(const Bitmap& templateBitmap, std::span<const double> scalesIn) {
    // An empty template leaves colours_ and samplings_ empty, so IsEmpty holds and Find returns
    // nothing.
    if (templateBitmap.IsEmpty()) {
        return;
    }
    const int width = templateBitmap.Width();
    const int height = templateBitmap.Height();
    const std::vector<Point> order = ComparisonOrder(templateBitmap);
    for (const Point p : order) {
        // Alpha is dropped, and the colours run parallel to each sampling's pixels, so Find pairs
        // index k of both.
        colours_.push_back(templateBitmap.Row(p.y)[p.x] & 0x00FFFFFFu);
    }
    std::vector<double> scales(scalesIn.begin(), scalesIn.end());
    // Ascending order puts smaller scales' samplings first, which is why Find reports the smallest
    // matching scale at one place.
    std::sort(scales.begin(), scales.end());
    for (const double scale : scales) {
        if (scale <= 1.0) {
            continue;
        }
        // Every column pattern is paired with every row pattern, so one scale contributes their
        // product of samplings.
        for (const std::vector<int>& columns : EnlargementPatterns(width, scale)) {
            for (const std::vector<int>& rows : EnlargementPatterns(height, scale)) {
                Sampling sampling{scale, {}, {}, 0, 0, 0, 0};
                // Offsets are measured from the first compared pixel, which Find anchors at (x,
                // y), so left and top may be negative.
                const Point first = order.front();
                const auto at = [&](Point p) {
                    return Offset{
                        static_cast<std::int16_t>(columns[static_cast<std::size_t>(p.x)] -
                                                  columns[static_cast<std::size_t>(first.x)]),
                        static_cast<std::int16_t>(rows[static_cast<std::size_t>(p.y)] -
                                                  rows[static_cast<std::size_t>(first.y)])};
                };
                for (const Point p : order) {
                    const Offset offset = at(p);
                    sampling.pixels.push_back(offset);
                    sampling.left = std::min<int>(sampling.left, offset.dx);
                    sampling.top = std::min<int>(sampling.top, offset.dy);
                    sampling.right = std::max<int>(sampling.right, offset.dx);
                    sampling.bottom = std::max<int>(sampling.bottom, offset.dy);
                }
                // Integer division rounds halves down: a 4 × 4 template reports the device
                // position of pixel (2, 2).
                sampling.centre = at({width / 2, height / 2});
                samplings_.push_back(std::move(sampling));
            }
        }
    }
}

std::optional<ScaledMatch> ScaledTemplate::Find(const Bitmap& picture, int tolerance) const {
    if (samplings_.empty() || picture.IsEmpty() || tolerance < 0) {
        return std::nullopt;
    }
    const int width = picture.Width();
    const int height = picture.Height();
    const std::uint32_t firstColour = colours_.front();
    // One byte per column, reused for every row; MatchRun marks the columns within tolerance of
    // the first colour.
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        MatchRun(picture.Row(y), width, firstColour, tolerance, marks.data());
        for (int x = NextMatch(marks.data(), 0, width); x < width;
             x = NextMatch(marks.data(), x + 1, width)) {
            for (const Sampling& sampling : samplings_) {
                // A sampling that would reach outside the picture from this anchor is skipped, not
                // clipped.
                if (x + sampling.left < 0 || y + sampling.top < 0 || x + sampling.right >= width ||
                    y + sampling.bottom >= height) {
                    continue;
                }
                bool all = true;
                // Index 0 is the anchor pixel, already matched through marks.
                for (std::size_t k = 1; k < sampling.pixels.size(); ++k) {
                    const Offset offset = sampling.pixels[k];
                    if (!ChannelsMatch(picture.Row(y + offset.dy)[x + offset.dx], colours_[k],
                                       tolerance)) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    // The centre is mapped back to picture coordinates from the anchor, and the
                    // percent is rounded, e.g. 1.07 becomes 107.
                    return ScaledMatch{{x + sampling.centre.dx, y + sampling.centre.dy},
                                       static_cast<int>(std::lround(sampling.scale * 100)),
                                       sampling.scale};
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace tabrovo
