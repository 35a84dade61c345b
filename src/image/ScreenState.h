#pragma once

#include "image/Bitmap.h"

namespace tabrovo {

// What the screen operations share between calls: the picture of the game window's area
// taken by the last locate step, whose pixel (0, 0) is the window's top-left corner, and
// the per-channel tolerance the template and row searches use. One object per game screen,
// so that several boards can live side by side in tests.
struct ScreenState {
    Bitmap windowSnapshot;
    int matchTolerance = 0;
};

} // namespace tabrovo
