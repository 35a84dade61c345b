/*
 * Presents the Wayland screen as a single window, kScreen. It exists only after the source's first
 * frame and until the source ends. Every query goes through IsWindow, and OuterRect and
 * WindowFromPoint place the frame's size at the source's origin.
 */
#include "platform/wayland/ScreenWindows.h"

namespace tabrovo {

std::vector<WindowHandle> ScreenWindows::TopLevelWindows() const {
    if (!IsWindow(kScreen)) {
        return {};
    }
    return {kScreen};
}

std::string ScreenWindows::ClassName(WindowHandle window) const {
    return IsWindow(window) ? "screen" : "";
}

std::string ScreenWindows::Title(WindowHandle window) const {
    return IsWindow(window) ? kScreenTitle : "";
}

bool ScreenWindows::IsWindow(WindowHandle window) const {
    return window == kScreen && source_.FrameCount() > 0 && !source_.Ended();
}

std::optional<Rect> ScreenWindows::OuterRect(WindowHandle window) const {
    if (!IsWindow(window)) {
        return std::nullopt;
    }
    const auto size = source_.FrameSize();
    if (!size) {
        return std::nullopt;
    }
    const Point origin = source_.Origin();
    // Right and bottom are the origin plus the size: origin (0,0) with a 1920×1080 frame gives {0,
    // 0, 1920, 1080}.
    return Rect{origin.x, origin.y, origin.x + size->width, origin.y + size->height};
}

WindowHandle ScreenWindows::WindowFromPoint(Point screenPoint) const {
    const auto rect = OuterRect(kScreen);
    return rect && rect->Contains(screenPoint) ? kScreen : kNoWindow;
}

} // namespace tabrovo
