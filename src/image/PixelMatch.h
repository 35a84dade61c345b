#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabrovo {

// Whether a stored pixel (0x00RRGGBB) lies within `tolerance` of `wanted` on each channel.
inline bool ChannelsMatch(std::uint32_t pixel, std::uint32_t wanted, int tolerance) {
    if (tolerance == 0) {
        return ((pixel ^ wanted) & 0x00FFFFFFu) == 0;
    }
    const int blue = static_cast<int>(pixel & 0xFF) - static_cast<int>(wanted & 0xFF);
    const int green =
        static_cast<int>((pixel >> 8) & 0xFF) - static_cast<int>((wanted >> 8) & 0xFF);
    const int red =
        static_cast<int>((pixel >> 16) & 0xFF) - static_cast<int>((wanted >> 16) & 0xFF);
    return std::abs(blue) <= tolerance && std::abs(green) <= tolerance &&
           std::abs(red) <= tolerance;
}

// How strongly coloured a stored pixel is: its largest channel less its smallest.
inline int Saturation(std::uint32_t colour) {
    const int blue = static_cast<int>(colour & 0xFF);
    const int green = static_cast<int>((colour >> 8) & 0xFF);
    const int red = static_cast<int>((colour >> 16) & 0xFF);
    return std::max({red, green, blue}) - std::min({red, green, blue});
}

// The squared straight-line distance of two stored pixels' colours.
inline int SquaredDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

#if defined(__SSE2__)
// Sixteen pixels at a time against one colour, byte by byte: a channel's distance from the
// wanted one is the sum of the two saturating differences (one of them is 0), and it lies
// within the tolerance when taking the tolerance away leaves 0. A pixel matches when that
// holds of its three colour bytes; the fourth is no channel and is left out.
class SixteenPixelMatch {
public:
    // A tolerance of 0 or more.
    SixteenPixelMatch(std::uint32_t wanted, int tolerance)
        : want_(_mm_set1_epi32(static_cast<int>(wanted & 0x00FFFFFFu))),
          limit_(_mm_set1_epi8(static_cast<char>(std::min(tolerance, 255)))) {}

    // One byte per pixel of pixels[0, 16): all ones where it matches, 0 elsewhere.
    __m128i operator()(const std::uint32_t* pixels) const {
        const __m128i low = _mm_packs_epi32(Lanes(pixels), Lanes(pixels + 4));
        const __m128i high = _mm_packs_epi32(Lanes(pixels + 8), Lanes(pixels + 12));
        return _mm_packs_epi16(low, high);
    }

private:
    // All ones in each 32-bit lane whose pixel matches.
    __m128i Lanes(const std::uint32_t* at) const {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i distance =
            _mm_or_si128(_mm_subs_epu8(pixel, want_), _mm_subs_epu8(want_, pixel));
        const __m128i beyond =
            _mm_subs_epu8(_mm_and_si128(distance, _mm_set1_epi32(0x00FFFFFF)), limit_);
        return _mm_cmpeq_epi32(beyond, _mm_setzero_si128());
    }

    __m128i want_;
    __m128i limit_;
};
#endif

// Marks with 1, of `count` pixels, those within `tolerance` of `wanted` on each channel, and
// the rest with 0, and answers how many it marked. Searches spend most of their time asking
// this of one colour at every position; asked of a whole row at once it runs on vector
// instructions, and memchr then skips the rows' long runs of zeros as fast.
inline int MatchRun(const std::uint32_t* __restrict pixels, int count, std::uint32_t wanted,
                    int tolerance, std::uint8_t* __restrict out) {
    int i = 0;
    int marked = 0;
#if defined(__SSE2__)
    if (tolerance >= 0) {
        const SixteenPixelMatch match(wanted, tolerance);
        // Two sums of marks, one per half of the register.
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i marks = _mm_and_si128(match(pixels + i), _mm_set1_epi8(1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), marks);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(marks, _mm_setzero_si128()));
        }
        marked = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    // The rest, and every pixel where there are no such instructions: without branches, so
    // that the compiler can use what vector instructions there are.
    const int blue = static_cast<int>(wanted & 0xFF);
    const int green = static_cast<int>((wanted >> 8) & 0xFF);
    const int red = static_cast<int>((wanted >> 16) & 0xFF);
    for (; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        const int db = static_cast<int>(pixel & 0xFF) - blue;
        const int dg = static_cast<int>((pixel >> 8) & 0xFF) - green;
        const int dr = static_cast<int>((pixel >> 16) & 0xFF) - red;
        const int match = (db <= tolerance) & (db >= -tolerance) & (dg <= tolerance) &
                          (dg >= -tolerance) & (dr <= tolerance) & (dr >= -tolerance);
        out[i] = static_cast<std::uint8_t>(match);
        marked += match;
    }
    return marked;
}

// The index of the first of pixels[from, count) within `tolerance` of `wanted` on each
// channel; `count` when none is. For a scan that stops at the first such pixel, and so
// writes no marks to read again.
inline int NextMatchingPixel(const std::uint32_t* pixels, int from, int count, std::uint32_t wanted,
                             int tolerance) {
    int i = from;
#if defined(__SSE2__)
    if (tolerance >= 0) {
        const SixteenPixelMatch match(wanted, tolerance);
        for (; i + 16 <= count; i += 16) {
            if (const int bits = _mm_movemask_epi8(match(pixels + i)); bits != 0) {
                return i + std::countr_zero(static_cast<unsigned>(bits));
            }
        }
    }
#endif
    for (; i < count; ++i) {
        if (tolerance >= 0 && ChannelsMatch(pixels[i], wanted, tolerance)) {
            return i;
        }
    }
    return count;
}

// The index of the next 1 at or after `from` in marks made by MatchRun; `count` when none.
inline int NextMatch(const std::uint8_t* marks, int from, int count) {
    if (from >= count) {
        return count;
    }
    const void* next = std::memchr(marks + from, 1, static_cast<std::size_t>(count - from));
    return next == nullptr ? count
                           : static_cast<int>(static_cast<const std::uint8_t*>(next) - marks);
}

} // namespace tabrovo
