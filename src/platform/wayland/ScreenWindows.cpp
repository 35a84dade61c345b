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
    return window == kScreen && source_.FrameCount() > 0;
}

std::optional<Rect> ScreenWindows::OuterRect(WindowHandle window) const {
    if (window != kScreen) {
        return std::nullopt;
    }
    std::optional<Rect> rect;
    const Point origin = source_.Origin();
    source_.ReadNewest([&](const FrameView& frame) {
        rect = Rect{origin.x, origin.y, origin.x + frame.width, origin.y + frame.height};
    });
    return rect;
}

WindowHandle ScreenWindows::WindowFromPoint(Point screenPoint) const {
    const auto rect = OuterRect(kScreen);
    return rect && rect->Contains(screenPoint) ? kScreen : kNoWindow;
}

} // namespace tabrovo
