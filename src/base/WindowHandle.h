#pragma once

#include <cstdint>

namespace tabrovo {

// A top-level or child window of the desktop, as the window system names it.
using WindowHandle = std::uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

} // namespace tabrovo
