/*
 * Draws rectangular frames on pictures by filling four bands around a rectangle, each cut to the
 * picture's bounds first. Top and bottom bands span the full outer width, while the side bands
 * span only the inner height, so no pixel is filled twice; e.g. inner {10, 10, 20, 20} with
 * thickness 2 gives a top band {8, 8, 22, 10}.
 */
#include "image/Drawing.h"

#include <algorithm>

namespace tabrovo {
namespace {

void FillClipped(Bitmap& picture, Rect rect, ColorRef colour) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, picture.Width());
    rect.bottom = std::min(rect.bottom, picture.Height());
    // A band lying wholly off the picture becomes empty after clipping and draws nothing.
    if (rect.IsEmpty()) {
        return;
    }
    const std::uint32_t pixel = Bitmap::FromColorRef(colour);
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::fill(picture.Row(y) + rect.left, picture.Row(y) + rect.right, pixel);
    }
}

} // namespace

void FrameRect(Bitmap& picture, const Rect& inner, ColorRef colour, int thickness) {
    if (thickness <= 0 || inner.IsEmpty()) {
        return;
    }
    const Rect outer{inner.left - thickness, inner.top - thickness, inner.right + thickness,
                     inner.bottom + thickness};
    FillClipped(picture, {outer.left, outer.top, outer.right, inner.top}, colour);
    FillClipped(picture, {outer.left, inner.bottom, outer.right, outer.bottom}, colour);
    FillClipped(picture, {outer.left, inner.top, inner.left, inner.bottom}, colour);
    FillClipped(picture, {inner.right, inner.top, outer.right, inner.bottom}, colour);
}

} // namespace tabrovo
