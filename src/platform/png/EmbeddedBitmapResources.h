#pragma once

#include "platform/BitmapResources.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tabrovo {

// One PNG file compiled into the program, by its resource id.
struct EmbeddedBitmap {
    int id;
    const std::uint8_t* data;
    std::size_t size;
};

// Bitmaps embedded at build time (resources/bitmaps/<id>.png), decoded on each load.
class EmbeddedBitmapResources final : public BitmapResources {
public:
    explicit EmbeddedBitmapResources(std::span<const EmbeddedBitmap> table) : table_(table) {}
    std::optional<Bitmap> LoadBitmap(int id) const override;

private:
    std::span<const EmbeddedBitmap> table_;
};

} // namespace tabrovo
