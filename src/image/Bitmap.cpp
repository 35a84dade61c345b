#include "image/Bitmap.h"

namespace tabrovo {

Bitmap::Bitmap(int width, int height, ColorRef fill) {
    if (width <= 0 || height <= 0) {
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   FromColorRef(fill));
}

} // namespace tabrovo
