/*
 * Takes pictures of screen areas for the readings. GrabScreenArea returns a new picture;
 * SnapshotWindowArea refreshes the shared ScreenState's window snapshot and records in
 * snapshotOrigin where its top-left pixel lies in window coordinates, and SnapshotWindow asks for
 * the largest area.
 */
#include "screen/Capture.h"

#include <algorithm>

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
    SnapshotWindowArea(screen, windows, capture, window,
                       {0, 0, kMaxPictureSide - 1, kMaxPictureSide - 1});
}

void SnapshotWindowArea(ScreenState& screen, const WindowSystem& windows, ScreenCapture& capture,
                        WindowHandle window, const CornerRect& area) {
    // Reset first, so every failing path leaves an empty snapshot at origin (0, 0).
    screen.snapshotOrigin = {0, 0};
    const auto rect = windows.OuterRect(window);
    // The right and bottom edges count as part of the window. The snapshot's storage is
    // reused from one reading to the next.
    if (!rect || rect->Width() < 0 || rect->Height() < 0) {
        screen.windowSnapshot = Bitmap{};
        return;
    }
    // On an 800x600 window, area {-10, 5, 2000, 2000} becomes {0, 5, 800, 600}, and the capture's
    // +1 takes 801x596 pixels.
    const CornerRect part{std::max(area.x0, 0), std::max(area.y0, 0),
                          std::min(area.x1, rect->Width()), std::min(area.y1, rect->Height())};
    if (part.x1 < part.x0 || part.y1 < part.y0 ||
        !capture.CaptureInto({rect->left + part.x0, rect->top + part.y0, rect->left + part.x1 + 1,
                              rect->top + part.y1 + 1},
                             screen.windowSnapshot)) {
        screen.windowSnapshot = Bitmap{};
        return;
    }
    screen.snapshotOrigin = {part.x0, part.y0};
}

} // namespace tabrovo
