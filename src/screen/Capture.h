#pragma once

#include "base/WindowHandle.h"
#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/ScreenState.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"

namespace tabrovo {

// A new picture of a screen area given by its corners (both included); empty when the area
// is empty or cannot be read.
Bitmap GrabScreenArea(ScreenCapture& capture, const CornerRect& corners);
// Replaces the window snapshot with the screen area under the window's outer rectangle,
// its right and bottom edges included, so that snapshot coordinates are window
// coordinates. A window that has gone leaves an empty snapshot.
void SnapshotWindow(ScreenState& screen, const WindowSystem& windows, ScreenCapture& capture,
                    WindowHandle window);
// The same for a part of the window (window coordinates, corners included, clipped to the
// window): a large window costs only what is read of it.
void SnapshotWindowArea(ScreenState& screen, const WindowSystem& windows, ScreenCapture& capture,
                        WindowHandle window, const CornerRect& area);

} // namespace tabrovo
