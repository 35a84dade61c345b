#include "image/Bitmap.h"

#include <algorithm>

namespace tabrovo {

Bitmap::Bitmap(int width, int height, ColorRef fill) {
    if (width <= 0 || height <= 0) {
        return;
    }
    width_ = width;
    height_ = height;
    own_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                FromColorRef(fill));
    data_ = own_.data();
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_), height_(other.height_),
      own_(other.data_, other.data_ + static_cast<std::size_t>(other.width_) * other.height_),
      data_(own_.data()) {
    if (own_.empty()) {
        data_ = nullptr;
    }
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        Bitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), own_(std::move(other.own_)),
      adopted_(std::move(other.adopted_)), data_(other.data_) {
    other.width_ = 0;
    other.height_ = 0;
    other.own_.clear();
    other.data_ = nullptr;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        own_ = std::move(other.own_);
        adopted_ = std::move(other.adopted_);
        data_ = other.data_;
        other.width_ = 0;
        other.height_ = 0;
        other.own_.clear();
        other.adopted_.reset();
        other.data_ = nullptr;
    }
    return *this;
}

void Bitmap::Reshape(int width, int height) {
    if (width <= 0 || height <= 0) {
        *this = Bitmap{};
        return;
    }
    adopted_.reset();
    width_ = width;
    height_ = height;
    own_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    data_ = own_.data();
}

void Bitmap::Adopt(int width, int height, std::shared_ptr<std::uint32_t> storage) {
    if (width <= 0 || height <= 0 || !storage) {
        *this = Bitmap{};
        return;
    }
    own_.clear();
    own_.shrink_to_fit();
    adopted_ = std::move(storage);
    width_ = width;
    height_ = height;
    data_ = adopted_.get();
}

bool operator==(const Bitmap& a, const Bitmap& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(a.width_) * a.height_;
    return std::equal(a.data_, a.data_ + count, b.data_, [](std::uint32_t x, std::uint32_t y) {
        return ((x ^ y) & 0x00FFFFFFu) == 0;
    });
}

} // namespace tabrovo
