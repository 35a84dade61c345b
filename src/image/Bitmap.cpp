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

void Bitmap::Reshape(int width, int height) {
    if (width <= 0 || height <= 0) {
        *this = Bitmap{};
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

} // namespace tabrovo
