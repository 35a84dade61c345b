#pragma once

#include "image/Bitmap.h"
#include "image/Colour.h"
#include "image/Geometry.h"

namespace tabrovo {

// Marks for pictures shown to people (the annotated snapshot of a report): they never take
// part in a reading.

// Draws a frame `thickness` pixels wide just outside `inner`, so that what the frame marks
// stays visible; whatever falls off the picture is left out.
void FrameRect(Bitmap& picture, const Rect& inner, ColorRef colour, int thickness = 1);

} // namespace tabrovo
