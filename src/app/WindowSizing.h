#pragma once

#include "image/Geometry.h"

#include <optional>

namespace tabrovo {

// The primary screen's logical dots per inch (96 when there is no screen).
int PrimaryScreenDpi();

// The main window's size on a screen of more than 96 dots per inch: the skin's width times
// 1.03 and its height times 1.18 (up to 120 dpi), 1.21 (up to 144) or 1.39, truncated.
// Nothing at 96 dpi or less, where the window keeps its own size.
std::optional<Size> ScaledWindowSize(int dpi, Size skin);

} // namespace tabrovo
