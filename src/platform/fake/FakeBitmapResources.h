/*
 * Serves bitmaps from an in-memory map that a test fills with Add; an id never added loads as
 * nothing.
 */
#pragma once

#include "platform/BitmapResources.h"

#include <map>

namespace tabrovo {

// Bitmaps a test hands in by id.
class FakeBitmapResources final : public BitmapResources {
public:
    // Adding under an id already present replaces its bitmap.
    void Add(int id, Bitmap bitmap) { bitmaps_[id] = std::move(bitmap); }
    std::optional<Bitmap> LoadBitmap(int id) const override {
        const auto found = bitmaps_.find(id);
        if (found == bitmaps_.end()) {
            return std::nullopt;
        }
        // Returns a copy, so the caller's changes never reach the stored bitmap.
        return found->second;
    }

private:
    std::map<int, Bitmap> bitmaps_;
};

} // namespace tabrovo
