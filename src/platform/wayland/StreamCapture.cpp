/*
 * Copies a screen rectangle out of the source's newest frame. CaptureInto reshapes the bitmap only
 * inside the read callback, and CopyFrameRect clips the rectangle to the frame, turns each row
 * into the program's pixels and fills whatever the frame lacks with black.
 */
#include "platform/wayland/StreamCapture.h"

#include <algorithm>
#include <cstring>

namespace tabrovo {

void CopyFrameRect(const FrameView& frame, Point origin, const Rect& rect, Bitmap& target) {
    const int width = rect.Width();
    // The columns of the rectangle that the frame holds, in frame coordinates.
    const int firstColumn = std::max(rect.left - origin.x, 0);
    // Clipped to the frame: rect left 100, right 300, origin x 200 and frame width 50 give columns
    // 0 to 50.
    const int endColumn = std::min(rect.right - origin.x, frame.width);
    for (int row = 0; row < rect.Height(); ++row) {
        std::uint32_t* out = target.Row(row);
        const int frameRow = rect.top + row - origin.y;
        if (frameRow < 0 || frameRow >= frame.height || firstColumn >= endColumn) {
            std::fill(out, out + width, 0u);
            continue;
        }
        // A bottom-up frame stores its last row first, so row 0 of a 1080-high frame is read from
        // stored row 1079.
        const int storedRow = frame.bottomUp ? frame.height - 1 - frameRow : frameRow;
        const auto* in = frame.pixels + static_cast<std::ptrdiff_t>(storedRow) * frame.stride;
        // The black columns left of the frame: rect.left 100 at origin x 200 gives lead 100.
        const int lead = firstColumn - (rect.left - origin.x);
        std::fill(out, out + lead, 0u);
        const int count = endColumn - firstColumn;
        std::uint32_t* span = out + lead;
        std::memcpy(span, in + static_cast<std::ptrdiff_t>(firstColumn) * 4,
                    static_cast<std::size_t>(count) * 4);
        // The program's pixels are blue, green, red and a zero byte in memory.
        if (frame.order == PixelOrder::BGRx) {
            for (int i = 0; i < count; ++i) {
                span[i] &= 0x00FFFFFFu;
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const std::uint32_t p = span[i];
                // Swaps the lowest and third bytes of each pixel word and clears the top one.
                span[i] = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
            }
        }
        std::fill(out + lead + count, out + width, 0u);
    }
}

bool StreamCapture::CaptureInto(const Rect& rect, Bitmap& target) {
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return false;
    }
    const Point origin = source_.Origin();
    // The target is reshaped only inside the callback, so a call that reads no frame leaves its
    // size as it was.
    return source_.ReadNewest([&](const FrameView& frame) {
        target.Reshape(rect.Width(), rect.Height());
        CopyFrameRect(frame, origin, rect, target);
    });
}

} // namespace tabrovo
