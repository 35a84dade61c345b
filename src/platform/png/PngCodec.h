#pragma once

#include "image/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tabrovo {

// Decodes a PNG file held in memory. Transparency is dropped: every bitmap of the program is
// opaque. Returns nothing for data that is not a PNG image, and says why in `reason` when
// given one.
std::optional<Bitmap> DecodePng(std::span<const std::uint8_t> data, std::string* reason = nullptr);
std::optional<Bitmap> LoadPngFile(const std::string& path);
// Writes an opaque 8-bit RGB PNG without gamma or colour-profile chunks.
bool SavePngFile(const Bitmap& bitmap, const std::string& path);

} // namespace tabrovo
