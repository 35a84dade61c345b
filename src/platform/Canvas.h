#pragma once

#include "image/Bitmap.h"
#include "image/Colour.h"
#include "image/Geometry.h"

#include <string>

namespace tabrovo {

enum class TextAlign { Left, Right };

// A text's look: the program's fonts are given by face, size in points and weight, as its
// windows describe them.
struct TextStyle {
    std::string face = "Arial";
    int points = 10;
    bool bold = false;
    ColorRef colour = 0;
    TextAlign align = TextAlign::Left;
};

// What the program's windows paint on. Rectangles have exclusive right and bottom edges.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual Size GetSize() const = 0;
    // The picture as it is, every pixel.
    virtual void CopyBitmap(const Bitmap& picture, Point at) = 0;
    // The picture with every pixel of its top-left pixel's colour left out.
    virtual void DrawTransparent(const Bitmap& picture, Point at) = 0;
    // A part of a picture, as it is.
    virtual void CopyPart(const Bitmap& picture, const Rect& part, Point at) = 0;
    virtual void FillRect(const Rect& rect, ColorRef colour) = 0;
    virtual void SetPixel(Point at, ColorRef colour) = 0;
    // One line of text in the rectangle, clipped to it, at its top.
    virtual void DrawText(const std::string& text, const Rect& rect, const TextStyle& style) = 0;
};

} // namespace tabrovo
