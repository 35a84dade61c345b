#pragma once

#include "platform/ScreenCapture.h"
#include "platform/wayland/FrameSource.h"

namespace tabrovo {

// The screen capture of a Wayland desktop: any rectangle of the newest frame a source holds,
// at once and without asking the compositor for anything.
class StreamCapture final : public ScreenCapture {
public:
    explicit StreamCapture(FrameSource& source) : source_(source) {}

    bool CaptureInto(const Rect& rect, Bitmap& target) override;
    int Depth() const override { return 24; }

private:
    FrameSource& source_;
};

// Copies the frame's part of `rect` (screen coordinates; the frame's top-left pixel lies at
// `origin`) into `target`, already `rect`'s size, as the program's pixels; the rest reads black.
void CopyFrameRect(const FrameView& frame, Point origin, const Rect& rect, Bitmap& target);

} // namespace tabrovo
