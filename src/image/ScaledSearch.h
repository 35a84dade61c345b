#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tabrovo {

// Where a template appears enlarged, as a page draws pixel art on a scaled desktop: every
// template pixel becomes a block of about `scale` device pixels, sampled nearest-neighbour
// at whatever sub-pixel offset the page happened to have.
struct ScaledMatch {
    // The device pixel that shows the template's centre pixel (halves rounded down).
    Point centre;
    // The scale, rounded to a whole percent for people and exact for the search.
    int scalePercent = 100;
    double scale = 1.0;

    friend bool operator==(const ScaledMatch&, const ScaledMatch&) = default;
};

// A template prepared for the search at a few scales. Each template pixel is looked for at
// the device pixel nearest its centre under every sub-pixel offset that gives a different
// sampling; the search makes one pass over the picture for a first, strongly coloured
// pixel and tries the scales only where that pixel's colour is.
class ScaledTemplate {
public:
    // Scales in percent above 100; others are left out.
    ScaledTemplate(const Bitmap& templateBitmap, std::span<const int> scalesPercent);
    // Scales as factors above 1; others are left out.
    ScaledTemplate(const Bitmap& templateBitmap, std::span<const double> scales);

    // The first position in raster order (of the first pixel) where every template pixel
    // matches within the tolerance, at any of the scales, smallest scale first at one place.
    std::optional<ScaledMatch> Find(const Bitmap& picture, int tolerance) const;

    bool IsEmpty() const { return samplings_.empty(); }

private:
    // Small: a template prepared at every page scale has thousands of samplings.
    struct Offset {
        std::int16_t dx;
        std::int16_t dy;
    };
    // One way the template can land on the device: per template pixel (in comparison
    // order) its offset from the first one's device pixel, and the offset of the centre.
    struct Sampling {
        double scale;
        std::vector<Offset> pixels;
        Offset centre;
        int left, top, right, bottom;
    };

    std::vector<std::uint32_t> colours_;
    std::vector<Sampling> samplings_;
};

// The device column (or row) of each source pixel's centre, relative to source pixel 0's,
// for every distinct sampling of `count` pixels enlarged by `scale`.
std::vector<std::vector<int>> EnlargementPatterns(int count, double scale);

// Scales at which a template is looked for so that it is found drawn at any scale from 107
// to 430 %: 4 % apart, each of them a scale of many samplings (unlike 1.5 or 2, of two or
// one), which between them match drawings at every scale and sub-pixel offset. Below 107 %
// the template drawn 1:1 would match too. A template prepared at all of them holds a few
// megabytes, and a search costs some fifteen times one at a handful of scales.
std::vector<double> EveryPageScale();

// The scales at which a template drawn at some scale matches, from the smallest to the
// largest: the centres of a small template's pixels fall on the same device pixels at scales
// some 8 % either way for 13 pixels, so that its scale is known only this closely.
struct ScaleRange {
    double smallest = 1.0;
    double largest = 1.0;
    double Middle() const { return (smallest + largest) / 2; }
    bool Holds(double scale) const { return scale >= smallest && scale <= largest; }
};

// The range of a match made on a coarse ladder, measured in half-percent steps around it at
// the match's place; the match's own scale alone when no finer one matches.
ScaleRange MeasuredScales(const Bitmap& picture, const Bitmap& templateBitmap,
                          const ScaledMatch& match, int tolerance);

} // namespace tabrovo
