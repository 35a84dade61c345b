#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"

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
    int scalePercent = 100;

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

    // The first position in raster order (of the first pixel) where every template pixel
    // matches within the tolerance, at any of the scales, smallest scale first at one place.
    std::optional<ScaledMatch> Find(const Bitmap& picture, int tolerance) const;

    bool IsEmpty() const { return samplings_.empty(); }

private:
    struct Offset {
        int dx;
        int dy;
    };
    // One way the template can land on the device: per template pixel (in comparison
    // order) its offset from the first one's device pixel, and the offset of the centre.
    struct Sampling {
        int scalePercent;
        std::vector<Offset> pixels;
        Offset centre;
        int left, top, right, bottom;
    };

    std::vector<std::uint32_t> colours_;
    std::vector<Sampling> samplings_;
};

// The device column (or row) of each source pixel's centre, relative to source pixel 0's,
// for every distinct sampling of `count` pixels enlarged by `scalePercent`.
std::vector<std::vector<int>> EnlargementPatterns(int count, int scalePercent);

} // namespace tabrovo
