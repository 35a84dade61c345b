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
    // The desktop's scale on this screen in percent, rounded to a whole one: how many of the
    // frame's pixels show 100 of the desktop's own units (200 on an output at scale 2). 100
    // while the compositor has said nothing.
    virtual int ScalePercent() const { return 100; }
    // Whether the screen has gone (its output unplugged, the sharing ended): no frame is read
    // from it, the last one neither, until the user asks again.
    virtual bool Ended() const { return false; }

    // The newest frame's size; nothing before the first frame.
    std::optional<Size> FrameSize() {
        std::optional<Size> size;
        ReadNewest([&](const FrameView& frame) { size = Size{frame.width, frame.height}; });
        return size;
    }
};

// The scale of a screen whose frames are `frame` pixels and whose place in the desktop is
// `logical` units, in whole percent; 100 when either is unknown. The longer sides are compared,
// so that a rotated output counts the same.
int ScalePercentOf(Size frame, Size logical);

} // namespace tabrovo
