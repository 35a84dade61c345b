#pragma once

#include <cstdint>
#include <optional>

namespace tabrovo {

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle whose right and bottom edges are exclusive: width = right - left.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace tabrovo

namespace tabrovo {

// A rectangle given by two corners that both belong to it: width = x1 - x0 + 1.
struct CornerRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    friend bool operator==(const CornerRect&, const CornerRect&) = default;
};

// No screen is wider or taller than this (the X protocol's limit, and far beyond any
// monitor); a larger picture asked for is a mistake, never a wish.
inline constexpr int kMaxPictureSide = 32768;

// The size of the picture a corner rectangle covers, or nothing when it is empty or larger
// than any screen.
inline std::optional<Size> PictureSize(const CornerRect& corners) {
    const std::int64_t width = static_cast<std::int64_t>(corners.x1) - corners.x0 + 1;
    const std::int64_t height = static_cast<std::int64_t>(corners.y1) - corners.y0 + 1;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return std::nullopt;
    }
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

} // namespace tabrovo
