#include "platform/png/EmbeddedBitmapResources.h"

#include "base/Log.h"
#include "platform/png/PngCodec.h"

namespace tabrovo {

std::optional<Bitmap> EmbeddedBitmapResources::LoadBitmap(int id) const {
    // A picture that does not load is empty wherever it is used, and a reference among
    // them then matches nothing: that must not go unsaid.
    for (const EmbeddedBitmap& entry : table_) {
        if (entry.id == id) {
            std::string reason;
            auto bitmap = DecodePng({entry.data, entry.size}, &reason);
            if (!bitmap) {
                LogError("picture ", id, " failed to load: ", reason);
            }
            return bitmap;
        }
    }
    LogError("picture ", id, " failed to load: the program has no picture by that number");
    return std::nullopt;
}

} // namespace tabrovo
