#include "platform/png/EmbeddedBitmapResources.h"

#include "platform/png/PngCodec.h"

namespace tabrovo {

std::optional<Bitmap> EmbeddedBitmapResources::LoadBitmap(int id) const {
    for (const EmbeddedBitmap& entry : table_) {
        if (entry.id == id) {
            return DecodePng({entry.data, entry.size});
        }
    }
    return std::nullopt;
}

} // namespace tabrovo
