#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/Resample.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tabrovo {

// A reference picture prepared for finding it in a picture a compositor resampled, where no
// pixel is the reference's own: the reference is drawn the way the compositor would draw it at
// the picture's scale, once for each sub-pixel phase the search meets (in eighths of a pixel),
// and compared by distance rather than by equality.
//
// The reference's mask colour marks pixels that are not its business. A drawn pixel is compared
// only where all of its weight comes from the reference's own pixels, neither the mask's nor
// what lies around the reference: the picture mixes those in as they are there, which the
// reference cannot know. A reference too thin for that (a strip one pixel high, cut from the
// inside of a larger plain area such as a button's face) leaves too little to compare once
// drawn: it is compared instead at its own pixels' centres, the picture interpolated there.
class ResampledReference {
public:
    ResampledReference(const Bitmap& reference, std::optional<ColorRef> mask, double scale,
                       ResampleFilter model = ResampleFilter::Bilinear);
    ResampledReference(const ResampledReference&) = delete;
    ResampledReference& operator=(const ResampledReference&) = delete;

    // How far the picture is from the reference drawn with its top-left corner at (x, y) of
    // the picture: the root mean square of the channels' differences over the pixels compared,
    // from 0 (the same) to 255. A comparison that passes `limit` stops there and returns a
    // distance above it. Nothing where the drawn reference does not lie within the picture
    // whole, or compares no pixel.
    std::optional<double> Distance(const Bitmap& picture, double x, double y,
                                   double limit = std::numeric_limits<double>::infinity()) const;

    // Where the reference lies in `area` of the picture (the places its top-left corner may
    // take, right and bottom exclusive): the place, to an eighth of a pixel, nearest to it, and
    // its distance; nothing when it lies nowhere within `limit`. The search looks first for
    // the drawing's most telling pixel, within `tolerance` on each channel, and compares the
    // reference only where that pixel's colour is.
    struct Found {
        double x = 0;
        double y = 0;
        double distance = 0;
    };
    std::optional<Found> Find(const Bitmap& picture, const Rect& area, double limit,
                              int tolerance = 64) const;

    // How far the reference may lie from itself in a picture: the largest distance of the
    // reference drawn by any of the common filters, at any phase, from the reference as this
    // one draws it (its edges continued). A picture of the reference lies about this far from
    // it at the most; the reader's bounds start from it.
    double SelfDistance() const;
    // The distance within which a picture shows the reference for sure, before any alternative
    // that may lie at its place narrows it: a resampled picture of what the reference shows lies
    // within some 15 of it by any common filter, while anything else lies 40 or more from it;
    // a reference that the filters move far from itself gets a margin above its own spread.
    double ThereWithin() const;

    double Scale() const { return scale_; }
    // The reference's size drawn, in picture pixels (rounded up).
    Size DrawnSize() const;
    bool IsEmpty() const { return reference_.IsEmpty(); }

private:
    // The reference as drawn at one phase: the pixels compared, each with its place in the
    // drawing, rows top-down.
    struct Drawing {
        Size size;
        struct Pixel {
            std::int16_t x;
            std::int16_t y;
            std::uint32_t colour;
        };
        std::vector<Pixel> compared;
    };

    // Phases in eighths of a pixel.
    const Drawing& DrawingAt(int phaseX, int phaseY) const;

    // The distance at the reference's own pixels' centres, the picture interpolated there.
    std::optional<double> SampledDistance(const Bitmap& picture, double x, double y) const;

    Bitmap reference_;
    Bitmap weight_;
    // The reference's own pixels: (x, y) and colour.
    struct OwnPixel {
        int x;
        int y;
        std::uint32_t colour;
    };
    std::vector<OwnPixel> own_;
    double scale_;
    ResampleFilter model_;
    // Drawn as they are met; a reader's search meets few phases.
    mutable std::mutex mutex_;
    mutable std::optional<double> selfDistance_;
    // One slot a phase (eighths across by eighths down): made once under the mutex, read
    // without it after.
    static constexpr int kPhaseCount = 8;
    mutable std::array<std::unique_ptr<Drawing>, kPhaseCount * kPhaseCount> drawings_;
    mutable std::array<std::atomic<const Drawing*>, kPhaseCount * kPhaseCount> ready_{};
};

} // namespace tabrovo
