#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"

#include <string_view>

namespace tabrovo {

// The filters compositors and browsers resample pictures with: a triangle over the two nearest
// pixels (a GPU's linear sampling), a cubic over four (Catmull-Rom, as Cairo's and Skia's
// "good" filters), and a three-lobed Lanczos window over six (Pillow's and GIMP's best). Sharp
// bilinear is the way a picture reaches a fractionally scaled Wayland screen: the client draws
// it at the next whole scale, each pixel repeated (a canvas without smoothing at a device scale
// of 2), and the compositor samples that linearly, one tap of four pixels per screen pixel
// (sway and mutter show a window drawn at 2 at 1.5 so). Nearest takes for each target pixel
// the source pixel under its centre, as a compositor rendering without a GPU does (sway's
// software renderer): every colour stays the source's own, but pixels come out one or two wide.
enum class ResampleFilter { Bilinear, Bicubic, Lanczos3, SharpBilinear, Nearest };

// Whether the filter blends neighbouring pixels smoothly at any phase (the first three), rather
// than stepping from one source pixel to the next as the phase moves.
bool IsSmoothFilter(ResampleFilter filter);

std::string_view FilterName(ResampleFilter filter);

// How a picture lands on another: each source pixel becomes `scale` target pixels wide and
// high, and the source's top-left corner lies at `phase` (in target pixels, usually within one
// pixel of the target's corner). A compositor that draws a window at 1.5 places it so.
struct Placement {
    double scale = 1.0;
    double phaseX = 0.0;
    double phaseY = 0.0;

    // The source coordinate (pixel centres at .5) under a target coordinate, and back.
    double SourceX(double targetX) const { return (targetX - phaseX) / scale; }
    double SourceY(double targetY) const { return (targetY - phaseY) / scale; }
    double TargetX(double sourceX) const { return sourceX * scale + phaseX; }
    double TargetY(double sourceY) const { return sourceY * scale + phaseY; }
    // The placement that takes the target back onto the source.
    Placement Inverse() const { return {1.0 / scale, -phaseX / scale, -phaseY / scale}; }
};

// The picture `source` becomes when drawn with `placement` into a target of `size`, through
// `filter`. Shrunk, the filter widens with the shrink so that every source pixel counts, as a
// good down-scaler does; beyond the source's edges its edge pixels continue.
Bitmap Resample(const Bitmap& source, const Placement& placement, Size size, ResampleFilter filter);

} // namespace tabrovo
