#pragma once

#include <array>
#include <cstdint>

namespace tabrovo {

// The built-in glyph table: the set id, its run tolerance and allowed row mismatches, the
// glyph records one after another, and 2000 closing the set.
inline constexpr std::size_t kGlyphTableSize = 2379;
inline constexpr std::int32_t kTokenGlyphSet = 2001;
inline constexpr std::int32_t kGlyphSetEnd = 2000;
extern const std::array<std::int32_t, kGlyphTableSize> GlyphTable;

} // namespace tabrovo
