#pragma once

#include "image/Bitmap.h"

namespace tabrovo {

// What the screen operations share between calls: the picture of (a part of) the game
// window taken by the last locate step, and the per-channel tolerance the template and row
// searches use. One object per game screen, so that several boards can live side by side
// in tests.
struct ScreenState {
    Bitmap windowSnapshot;
    // The window coordinates of the snapshot's pixel (0, 0): the window's top-left corner
    // when it holds the whole window.
    Point snapshotOrigin{0, 0};
    int matchTolerance = 0;
};

} // namespace tabrovo
