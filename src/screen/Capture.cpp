#include "screen/Capture.h"

#include <cstdint>

namespace tabrovo {
namespace {

// No screen is wider or taller than the X protocol allows.
constexpr std::int64_t kMaxSide = 32768;

} // namespace

Bitmap GrabScreenArea(ScreenCapture& capture, const CornerRect& corners) {
    const std::int64_t width = static_cast<std::int64_t>(corners.x1) - corners.x0 + 1;
    const std::int64_t height = static_cast<std::int64_t>(corners.y1) - corners.y0 + 1;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return {};
    }
    return capture
        .Capture({corners.x0, corners.y0, static_cast<int>(corners.x0 + width),
                  static_cast<int>(corners.y0 + height)})
        .value_or(Bitmap{});
}

void SnapshotWindow(ScreenState& screen, const WindowSystem& windows, ScreenCapture& capture,
                    WindowHandle window) {
    const auto rect = windows.OuterRect(window);
    // The right and bottom edges count as part of the window. The snapshot's storage is
    // reused from one reading to the next.
    if (!rect || rect->Width() < 0 || rect->Height() < 0 ||
        !capture.CaptureInto({rect->left, rect->top, rect->right + 1, rect->bottom + 1},
                             screen.windowSnapshot)) {
        screen.windowSnapshot = Bitmap{};
    }
}

} // namespace tabrovo
