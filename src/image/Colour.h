#pragma once

#include <cstdint>

namespace tabrovo {

// A colour as the game logic writes it: 0x00BBGGRR, red in the lowest byte.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int GreenOf(ColorRef colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

} // namespace tabrovo
