#include "app/OpenDesktop.h"

#include "base/Log.h"
#include "config/CConfig.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/x11/X11Desktop.h"

namespace tabrovo {

namespace {

// Where the portal's token for the next start is kept.
constexpr const char* kScreenSection = "Screen";
constexpr const char* kRestoreTokenKey = "RestoreToken";

} // namespace

Desktop::Desktop(std::unique_ptr<X11Desktop> x11, std::unique_ptr<WaylandDesktop> wayland)
    : x11_(std::move(x11)), wayland_(std::move(wayland)),
      name_(x11_ ? "X11, window manager \"" + x11_->WindowManagerName() + "\""
                 : "Wayland, screen through the " + wayland_->CaptureName()) {}
Desktop::~Desktop() = default;
Desktop::Desktop(Desktop&&) noexcept = default;
Desktop& Desktop::operator=(Desktop&&) noexcept = default;

WindowSystem& Desktop::Windows() const {
    return x11_ ? static_cast<WindowSystem&>(*x11_) : wayland_->Windows();
}

ScreenCapture& Desktop::Capture() const {
    return x11_ ? static_cast<ScreenCapture&>(*x11_) : wayland_->Capture();
}

InputSystem& Desktop::Input() const {
    return x11_ ? static_cast<InputSystem&>(*x11_) : wayland_->Input();
}

ScreenAccess* Desktop::Access() const {
    return wayland_ ? wayland_->Access() : nullptr;
}

std::optional<Desktop> OpenDesktop(DesktopKind kind, const std::string& iniPath,
                                   StartFailure& failure) {
    if (kind == DesktopKind::X11) {
        auto x11 = X11Desktop::Open();
        if (!x11) {
            failure = {"no X11 display to work on (is DISPLAY set?)",
                       "Start Tabrovo in your desktop session. On a Wayland desktop, start it "
                       "without --platform x11, so that it reads the screen through the "
                       "desktop's own ways."};
            return std::nullopt;
        }
        return Desktop(std::move(x11), nullptr);
    }
    WaylandDesktop::Options options;
    options.restoreToken = CConfig(iniPath).GetString(kScreenSection, kRestoreTokenKey, "");
    // A token serves one start: the new one is kept at once, from the portal's thread.
    // CConfig's writers take turns under the settings file's lock, so this write and the
    // options the window saves on the UI thread never undo each other's keys.
    options.keepToken = [iniPath](const std::string& token) {
        CConfig(iniPath).WriteString(kScreenSection, kRestoreTokenKey, token);
    };
    auto wayland = WaylandDesktop::Open(std::move(options));
    if (!wayland) {
        failure = {"this Wayland desktop shows its screen to no program (see the log)",
                   "Tabrovo reads the screen through the desktop portal with PipeWire (GNOME, "
                   "KDE Plasma: install xdg-desktop-portal, pipewire and your desktop's portal, "
                   "xdg-desktop-portal-gnome or xdg-desktop-portal-kde, then log in again), or "
                   "through the compositor's own screen copy (sway, Hyprland, river). Under "
                   "Xwayland, tabrovo --platform x11 reads the X11 programs' windows only."};
        return std::nullopt;
    }
    LogInfo("the screen is read through the ", wayland->CaptureName());
    return Desktop(nullptr, std::move(wayland));
}

} // namespace tabrovo
