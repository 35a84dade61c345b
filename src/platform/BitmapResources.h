#pragma once

#include "image/Bitmap.h"

#include <optional>

namespace tabrovo {

// The program's numbered bitmaps (the skin, buttons, reference images of the game).
class BitmapResources {
public:
    virtual ~BitmapResources() = default;
    // The bitmap with this id, or nothing when the program has no such bitmap.
    virtual std::optional<Bitmap> LoadBitmap(int id) const = 0;
};

} // namespace tabrovo
