/*
 * Turns a PipeWire buffer's description into a view of its pixels only after checking it, in
 * order: emptiness, mapping, the producer's spoilt mark, the settled size, the pixel format, then
 * the chunk's place in memory, the stride and the rows' length. The first check that fails names
 * the fault, so a buffer with several faults reports the earliest of them. FrameFaultText gives
 * each fault its wording for the log.
 */
#include "platform/wayland/FrameImport.h"

#include <spa/param/video/raw.h>

namespace tabrovo {

std::optional<PixelOrder> VideoPixelOrder(std::uint32_t videoFormat) {
    // Formats with alpha map to the same order as their padded forms, since only the byte order
    // matters here.
    switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        return PixelOrder::BGRx;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        return PixelOrder::RGBx;
    default:
        return std::nullopt;
    }
}

ImportedFrame ImportFrame(const StreamBuffer& buffer, const StreamFormat& format) {
    // Size is checked before data, so an empty chunk in unmapped memory reads as Empty, not
    // Unmapped.
    if (buffer.size == 0) {
        return {FrameFault::Empty, {}};
    }
    if (buffer.data == nullptr) {
        return {FrameFault::Unmapped, {}};
    }
    if (buffer.corrupted) {
        return {FrameFault::Corrupted, {}};
    }
    if (format.width == 0 || format.height == 0 || format.width > kMaxStreamSide ||
        format.height > kMaxStreamSide) {
        return {FrameFault::NoFormat, {}};
    }
    const std::optional<PixelOrder> order = VideoPixelOrder(format.videoFormat);
    if (!order) {
        return {FrameFault::UnknownFormat, {}};
    }
    // In 64 bits: none of these sums and products can overflow there.
    const std::uint64_t offset = buffer.offset;
    const std::uint64_t size = buffer.size;
    // With offset 4096 and size 8294400, maxSize must be at least 8298496.
    if (offset + size > buffer.maxSize) {
        return {FrameFault::ChunkOutsideBuffer, {}};
    }
    const std::int64_t rowBytes = static_cast<std::int64_t>(format.width) * 4;
    // A producer that states no stride packs its rows.
    const std::int64_t stride = buffer.stride == 0 ? rowBytes : buffer.stride;
    // A negative stated stride is below rowBytes too, so it fails here.
    if (stride < rowBytes) {
        return {FrameFault::StrideTooSmall, {}};
    }
    // Every row counts at the full stride, the last included: 1920 x 1080 packed needs 7680 times
    // 1080, which is 8294400 bytes.
    if (static_cast<std::uint64_t>(stride) * format.height > size) {
        return {FrameFault::ChunkTooShort, {}};
    }
    // The checks keep every number below within an int: the stride within the chunk's 32 bits
    // of size over at least one row, the sides within kMaxStreamSide.
    FrameView view;
    view.pixels = buffer.data + offset;
    view.width = static_cast<int>(format.width);
    view.height = static_cast<int>(format.height);
    view.stride = static_cast<int>(stride);
    view.order = *order;
    // Stream rows always run from the top down.
    view.bottomUp = false;
    return {FrameFault::None, view};
}

const char* FrameFaultText(FrameFault fault) {
    switch (fault) {
    case FrameFault::None:
        return "a frame";
    case FrameFault::Empty:
        return "no pixels";
    case FrameFault::Unmapped:
        return "memory that is not mapped";
    case FrameFault::Corrupted:
        return "pixels the producer marked spoilt";
    case FrameFault::NoFormat:
        return "no picture size settled";
    case FrameFault::UnknownFormat:
        return "a pixel format the program did not offer";
    case FrameFault::ChunkOutsideBuffer:
        return "a chunk that reaches past the end of the buffer";
    case FrameFault::StrideTooSmall:
        return "rows shorter than the picture's width";
    case FrameFault::ChunkTooShort:
        return "fewer bytes than the picture's rows";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "?";
}

} // namespace tabrovo
