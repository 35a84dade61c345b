#pragma once

#include "image/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tabrovo {

// How the bytes of one 32-bit pixel lie in memory, first byte first; the fourth is unused.
enum class PixelOrder { BGRx, RGBx };

// One finished frame of the screen as its producer holds it: rows of 32-bit pixels, top row
// first unless `bottomUp`.
struct FrameView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelOrder order = PixelOrder::BGRx;
    bool bottomUp = false;
};

// Where the pictures of a Wayland screen come from: the compositor's own copy protocol or a
// portal's PipeWire stream. A source keeps only the newest frame, and works only when the
// compositor hands it a new one, never because somebody reads: a still screen costs nothing.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Calls `read` with the newest frame while the source keeps it unchanged; false, without
    // calling, when no frame has arrived yet.
    virtual bool ReadNewest(const std::function<void(const FrameView&)>& read) = 0;
    // Where the frame's top-left pixel lies in the desktop's coordinates. Screen coordinates
    // of the program are the frame's pixels from there on.
    virtual Point Origin() const = 0;
    // How many frames have arrived so far.
    virtual std::uint64_t FrameCount() const = 0;

    // The newest frame's size; nothing before the first frame.
    std::optional<Size> FrameSize() {
        std::optional<Size> size;
        ReadNewest([&](const FrameView& frame) { size = Size{frame.width, frame.height}; });
        return size;
    }
};

} // namespace tabrovo
