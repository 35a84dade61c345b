#pragma once

#include "platform/png/EmbeddedBitmapResources.h"

#include <span>

namespace tabrovo {

// Every bitmap of resources/bitmaps, by id.
std::span<const EmbeddedBitmap> ProgramBitmaps();

} // namespace tabrovo
