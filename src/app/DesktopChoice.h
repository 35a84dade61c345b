#pragma once

#include <string>

namespace tabrovo {

enum class DesktopKind { X11, Wayland, Unknown };

// Which desktop the program works on: the one `forced` names ("x11" or "wayland", Unknown for
// anything else), or else the session's own (XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY).
DesktopKind ChooseDesktop(const std::string& forced, const std::string& sessionType,
                          const std::string& waylandDisplay, const std::string& x11Display);

} // namespace tabrovo
