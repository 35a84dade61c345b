#include "platform/wayland/WaylandDesktop.h"

#include "base/Log.h"
#include "platform/wayland/WlrScreencopy.h"

namespace tabrovo {

std::unique_ptr<WaylandDesktop> WaylandDesktop::Open(Options options) {
    // The compositor's own copy protocol needs no question to the user, so it goes first
    // where the compositor has it (wlroots desktops, whose portal is weak).
    if (auto wlr =
            WlrScreencopy::Open(options.display.empty() ? nullptr : options.display.c_str())) {
        return std::unique_ptr<WaylandDesktop>(
            new WaylandDesktop(std::move(wlr), nullptr, "wlr-screencopy"));
    }
    if (auto portal = PortalScreenCast::Open(options.restoreToken, std::move(options.keepToken))) {
        ScreenAccess* access = portal.get();
        return std::unique_ptr<WaylandDesktop>(
            new WaylandDesktop(std::move(portal), access, "ScreenCast portal"));
    }
    LogError("this Wayland session offers no way to see its screen (neither wlr screen copy "
             "nor the ScreenCast portal)");
    return nullptr;
}

WaylandDesktop::WaylandDesktop(std::unique_ptr<FrameSource> source, ScreenAccess* access,
                               std::string captureName)
    : source_(std::move(source)), access_(access), captureName_(std::move(captureName)),
      windows_(*source_), capture_(*source_), input_(*source_) {}

WaylandDesktop::~WaylandDesktop() = default;

} // namespace tabrovo
