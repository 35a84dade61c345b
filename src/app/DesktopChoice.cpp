#include "app/DesktopChoice.h"

namespace tabrovo {

DesktopKind ChooseDesktop(const std::string& forced, const std::string& sessionType,
                          const std::string& waylandDisplay, const std::string& x11Display) {
    if (forced == "x11") {
        return DesktopKind::X11;
    }
    if (forced == "wayland") {
        return DesktopKind::Wayland;
    }
    if (!forced.empty()) {
        return DesktopKind::Unknown;
    }
    // A Wayland session also runs an X server for older programs (DISPLAY is set there
    // too), but the browsers draw on Wayland itself.
    if (sessionType == "wayland" && !waylandDisplay.empty()) {
        return DesktopKind::Wayland;
    }
    if (sessionType == "x11" || !x11Display.empty()) {
        return DesktopKind::X11;
    }
    // Neither a session type nor an X display: a bare Wayland compositor, or nothing.
    return waylandDisplay.empty() ? DesktopKind::X11 : DesktopKind::Wayland;
}

} // namespace tabrovo
