#include "screen/Capture.h"

namespace tabrovo {
Bitmap GrabScreenArea(ScreenCapture& capture, const CornerRect& corners) {
    const auto size = PictureSize(corners);
    if (!size) {
        return {};
    }
    return capture
        .Capture({corners.x0, corners.y0, corners.x0 + size->width, corners.y0 + size->height})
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
