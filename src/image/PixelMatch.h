#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tabrovo {

// Whether a stored pixel (0x00RRGGBB) lies within `tolerance` of `wanted` on each channel.
inline bool ChannelsMatch(std::uint32_t pixel, std::uint32_t wanted, int tolerance) {
    if (tolerance == 0) {
        return ((pixel ^ wanted) & 0x00FFFFFFu) == 0;
    }
    const int blue = static_cast<int>(pixel & 0xFF) - static_cast<int>(wanted & 0xFF);
    const int green =
        static_cast<int>((pixel >> 8) & 0xFF) - static_cast<int>((wanted >> 8) & 0xFF);
    const int red =
        static_cast<int>((pixel >> 16) & 0xFF) - static_cast<int>((wanted >> 16) & 0xFF);
    return std::abs(blue) <= tolerance && std::abs(green) <= tolerance &&
           std::abs(red) <= tolerance;
}

// How strongly coloured a stored pixel is: its largest channel less its smallest.
inline int Saturation(std::uint32_t colour) {
    const int blue = static_cast<int>(colour & 0xFF);
    const int green = static_cast<int>((colour >> 8) & 0xFF);
    const int red = static_cast<int>((colour >> 16) & 0xFF);
    return std::max({red, green, blue}) - std::min({red, green, blue});
}

// The squared straight-line distance of two stored pixels' colours.
inline int SquaredDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Marks with 1, of `count` pixels, those within `tolerance` of `wanted` on each channel, and
// the rest with 0. Searches spend most of their time asking this of one colour at every
// position; asked of a whole row at once and without branches, it compiles to vector
// instructions, and memchr then skips the rows' long runs of zeros as fast.
inline void MatchRun(const std::uint32_t* __restrict pixels, int count, std::uint32_t wanted,
                     int tolerance, std::uint8_t* __restrict out) {
    const int blue = static_cast<int>(wanted & 0xFF);
    const int green = static_cast<int>((wanted >> 8) & 0xFF);
    const int red = static_cast<int>((wanted >> 16) & 0xFF);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        const int db = static_cast<int>(pixel & 0xFF) - blue;
        const int dg = static_cast<int>((pixel >> 8) & 0xFF) - green;
        const int dr = static_cast<int>((pixel >> 16) & 0xFF) - red;
        out[i] =
            static_cast<std::uint8_t>((db <= tolerance) & (db >= -tolerance) & (dg <= tolerance) &
                                      (dg >= -tolerance) & (dr <= tolerance) & (dr >= -tolerance));
    }
}

// The index of the next 1 at or after `from` in marks made by MatchRun; `count` when none.
inline int NextMatch(const std::uint8_t* marks, int from, int count) {
    if (from >= count) {
        return count;
    }
    const void* next = std::memchr(marks + from, 1, static_cast<std::size_t>(count - from));
    return next == nullptr ? count
                           : static_cast<int>(static_cast<const std::uint8_t*>(next) - marks);
}

} // namespace tabrovo
