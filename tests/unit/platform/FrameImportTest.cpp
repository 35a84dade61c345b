// The checks a PipeWire buffer passes before the program reads a byte of it, as a table of
// buffers: each either a frame whose every row lies inside the buffer's memory, or dropped for
// the fault named.
#include "platform/wayland/FrameImport.h"

#include <cstdint>
#include <limits>
#include <spa/param/video/raw.h>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(WaylandScreenFrames, EveryBufferIsAFrameWithinItsMemoryOrDroppedForItsFault) {
    // A 16 x 4 picture needs rows of 64 bytes.
    constexpr std::uint32_t kBgrx = SPA_VIDEO_FORMAT_BGRx;
    // 16 pixels × 4 bytes gives rows of 64 bytes, or 256 bytes for all 4 rows when they are
    // packed.
    const StreamFormat format{16, 4, kBgrx};
    // 1024 bytes, so chunks of 256 fit at offsets up to 768.
    std::vector<std::uint8_t> memory(1024);
    const std::uint8_t* data = memory.data();
    const std::uint32_t max = static_cast<std::uint32_t>(memory.size());
    // As an offset, kHuge + 256 wraps to 255 in 32-bit arithmetic, which passes a bounds check
    // that adds before it compares.
    constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
    // With this stride, 3 rows × INT32_MAX plus one row overflows 32 bits; the case expects
    // ChunkTooShort, not a wrapped pass.
    constexpr std::int32_t kWidest = std::numeric_limits<std::int32_t>::max();

    // Each StreamBuffer is given by position as pointer, memory size, chunk offset, chunk size,
    // stride and a spoilt flag, as the case names show.
    const struct {
        const char* what;
        StreamBuffer buffer;
        StreamFormat format;
        // The edge cases: offset 768 + size 256 ends exactly at 1024 and passes, while 769 ends
        // one byte past. Stride 80 needs 3 × 80 + 64 = 304 bytes and fails in a chunk of 256.
        FrameFault fault;
        // A stride of 0 in the buffer means packed rows, so 64 is expected. Failing cases carry 0,
        // which is never checked.
        int stride; // of the frame, when there is one
    } cases[] = {
        {"rows packed, the whole buffer",
         {data, max, 0, 256, 64, false},
         format,
         FrameFault::None,
         64},
        {"rows padded", {data, max, 0, 320, 80, false}, format, FrameFault::None, 80},
        {"a chunk further in", {data, max, 700, 256, 64, false}, format, FrameFault::None, 64},
        {"the chunk ends at the buffer's end",
         {data, max, 768, 256, 64, false},
         format,
         FrameFault::None,
         64},
        {"no stride said: rows packed",
         {data, max, 0, 256, 0, false},
         format,
         FrameFault::None,
         64},
        {"red first",
         {data, max, 0, 256, 64, false},
         {16, 4, SPA_VIDEO_FORMAT_RGBA},
         FrameFault::None,
         64},
        {"the pointer moved, nothing else",
         {data, max, 0, 0, 64, false},
         format,
         FrameFault::Empty,
         0},
        {"memory not mapped", {nullptr, max, 0, 256, 64, false}, format, FrameFault::Unmapped, 0},
        {"marked spoilt", {data, max, 0, 256, 64, true}, format, FrameFault::Corrupted, 0},
        {"no format yet", {data, max, 0, 256, 64, false}, {0, 0, 0}, FrameFault::NoFormat, 0},
        {"wider than any screen",
         {data, max, 0, 256, 64, false},
         {16385, 1, kBgrx},
         FrameFault::NoFormat,
         0},
        {"a format not offered",
         {data, max, 0, 256, 64, false},
         {16, 4, SPA_VIDEO_FORMAT_I420},
         FrameFault::UnknownFormat,
         0},
        {"the chunk ends past the buffer",
         {data, max, 769, 256, 64, false},
         format,
         FrameFault::ChunkOutsideBuffer,
         0},
        {"an offset past the buffer",
         {data, max, 2000, 256, 64, false},
         format,
         FrameFault::ChunkOutsideBuffer,
         0},
        {"offset and size that overflow 32 bits",
         {data, max, kHuge, 256, 64, false},
         format,
         FrameFault::ChunkOutsideBuffer,
         0},
        {"a size larger than the buffer",
         {data, max, 0, kHuge, 64, false},
         format,
         FrameFault::ChunkOutsideBuffer,
         0},
        {"rows narrower than the picture",
         {data, max, 0, 256, 63, false},
         format,
         FrameFault::StrideTooSmall,
         0},
        {"a negative stride",
         {data, max, 0, 256, -64, false},
         format,
         FrameFault::StrideTooSmall,
         0},
        {"one row short", {data, max, 0, 255, 64, false}, format, FrameFault::ChunkTooShort, 0},
        {"padded rows in a packed chunk",
         {data, max, 0, 256, 80, false},
         format,
         FrameFault::ChunkTooShort,
         0},
        {"the widest stride there is",
         {data, max, 0, 256, kWidest, false},
         format,
         FrameFault::ChunkTooShort,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportedFrame imported = ImportFrame(c.buffer, c.format);
        EXPECT_EQ(imported.fault, c.fault) << FrameFaultText(imported.fault);
        if (c.fault != FrameFault::None) {
            // Every fault yields a null pixel pointer, so a caller cannot read a dropped frame by
            // mistake.
            EXPECT_EQ(imported.view.pixels, nullptr) << "no frame to read";
            continue;
        }
        const FrameView& view = imported.view;
        // The view starts at the chunk's offset, e.g. data + 700 in the third case.
        EXPECT_EQ(view.pixels, data + c.buffer.offset);
        EXPECT_EQ(view.width, static_cast<int>(c.format.width));
        EXPECT_EQ(view.height, static_cast<int>(c.format.height));
        EXPECT_EQ(view.stride, c.stride);
        EXPECT_FALSE(view.bottomUp);
        // The last pixel of the last row lies inside the buffer's memory.
        const std::ptrdiff_t end = view.pixels - data +
                                   static_cast<std::ptrdiff_t>(view.height - 1) * view.stride +
                                   view.width * 4;
        EXPECT_LE(end, static_cast<std::ptrdiff_t>(c.buffer.maxSize));
    }
}

TEST(WaylandScreenFrames, TheFourFormatsOfferedAreReadInTheirByteOrder) {
    EXPECT_EQ(VideoPixelOrder(SPA_VIDEO_FORMAT_BGRx), PixelOrder::BGRx);
    // The A formats map to the same byte order as their x twins. xRGB and UNKNOWN give an empty
    // result.
    EXPECT_EQ(VideoPixelOrder(SPA_VIDEO_FORMAT_BGRA), PixelOrder::BGRx);
    EXPECT_EQ(VideoPixelOrder(SPA_VIDEO_FORMAT_RGBx), PixelOrder::RGBx);
    EXPECT_EQ(VideoPixelOrder(SPA_VIDEO_FORMAT_RGBA), PixelOrder::RGBx);
    EXPECT_FALSE(VideoPixelOrder(SPA_VIDEO_FORMAT_xRGB));
    EXPECT_FALSE(VideoPixelOrder(SPA_VIDEO_FORMAT_UNKNOWN));
}

TEST(WaylandScreenFrames, TheScaleIsTheFramesPixelsAgainstTheDesktopsUnits) {
    const struct {
        Size frame;
        Size logical;
        int percent;
    } cases[] = {
        {{1280, 800}, {1280, 800}, 100}, {{1280, 800}, {640, 400}, 200},
        {{1280, 800}, {853, 533}, 150},  {{1920, 1080}, {1536, 864}, 125},
        {{800, 1280}, {400, 640}, 200},  {{1280, 800}, {400, 640}, 200},
        {{1280, 800}, {0, 0}, 100},      {{0, 0}, {1280, 800}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height) +
                     " on " + std::to_string(c.logical.width) + " x " +
                     std::to_string(c.logical.height));
        EXPECT_EQ(ScalePercentOf(c.frame, c.logical), c.percent);
    }
}

} // namespace
} // namespace tabrovo
