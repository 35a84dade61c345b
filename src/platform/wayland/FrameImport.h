#pragma once

#include "platform/wayland/FrameSource.h"

#include <cstdint>
#include <optional>

namespace tabrovo {

// What one PipeWire buffer of the screen's stream says of itself: its memory, mapped whole,
// and the chunk of it the producer filled. Plain numbers, copied from the buffer's first data
// block, so that the checks below need no PipeWire to be tested or fuzzed.
struct StreamBuffer {
    // The mapped memory, `maxSize` bytes; null when the block is not mapped.
    const std::uint8_t* data = nullptr;
    std::uint32_t maxSize = 0;
    // The chunk: where the frame begins in the memory, its bytes, and the bytes from one row to
    // the next (0 when the producer does not say, which means rows packed without padding).
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t stride = 0;
    // The producer marked the chunk spoilt.
    bool corrupted = false;
};

// The picture format the stream settled on: its size and SPA_VIDEO_FORMAT_* number.
struct StreamFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t videoFormat = 0;
};

// Why a buffer is not taken as a frame.
enum class FrameFault {
    None,
    // No pixels (the pointer moved, nothing else): no frame, and nothing wrong either.
    Empty,
    Unmapped,
    Corrupted,
    // No size settled yet, or one no screen has.
    NoFormat,
    // Not one of the 32-bit formats the program offered.
    UnknownFormat,
    // The chunk reaches past the end of the buffer's memory.
    ChunkOutsideBuffer,
    // A negative stride, or rows shorter than the frame's width of pixels.
    StrideTooSmall,
    // The frame's rows reach past the end of the chunk.
    ChunkTooShort,
};

// The frame a buffer holds, or why there is none: `view` is set only when `fault` is None, and
// then every row it names lies inside the buffer's memory.
struct ImportedFrame {
    FrameFault fault = FrameFault::Empty;
    FrameView view;
};

// No screen is wider or taller than this (the stream's own limit, which the program offers).
inline constexpr std::uint32_t kMaxStreamSide = 16384;

// Checks a buffer against the stream's format before a byte of it is read: the chunk lies in
// the buffer, a row holds at least the frame's width of pixels, and every row lies in the
// chunk.
ImportedFrame ImportFrame(const StreamBuffer& buffer, const StreamFormat& format);
// The order of a 32-bit video format's bytes; nothing for a format the program does not read.
std::optional<PixelOrder> VideoPixelOrder(std::uint32_t videoFormat);
// The fault in words, for the log.
const char* FrameFaultText(FrameFault fault);

} // namespace tabrovo
