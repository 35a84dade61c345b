#pragma once

#include "app/DesktopChoice.h"
#include "app/StartFailure.h"
#include "platform/InputSystem.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <optional>
#include <string>

namespace tabrovo {

class WaylandDesktop;
class X11Desktop;

// The desktop the program works on, opened the same way for its window and for a diagnosis:
// an X11 display, or a Wayland desktop through the compositor's screen copy or the portal.
class Desktop {
public:
    Desktop(std::unique_ptr<X11Desktop> x11, std::unique_ptr<WaylandDesktop> wayland);
    ~Desktop();
    Desktop(Desktop&&) noexcept;
    Desktop& operator=(Desktop&&) noexcept;

    WindowSystem& Windows() const;
    ScreenCapture& Capture() const;
    InputSystem& Input() const;
    // The user's leave to see the screen, where the desktop asks for it; null elsewhere.
    ScreenAccess* Access() const;
    // The desktop and how the program reaches it, as the about box and the reports name it:
    // "X11, window manager ..." or "Wayland, screen through the ...".
    const std::string& Name() const { return name_; }
    X11Desktop* X11() const { return x11_.get(); }
    WaylandDesktop* Wayland() const { return wayland_.get(); }

private:
    std::unique_ptr<X11Desktop> x11_;
    std::unique_ptr<WaylandDesktop> wayland_;
    std::string name_;
};

// Opens the desktop of `kind` (Wayland's ways for anything but X11). On a portal desktop the user's
// leave is asked with the restore token kept in the settings file `iniPath`, and the desktop's new
// token is kept there at once. Nothing, with why and what to do in `failure`, when there is no such
// desktop.
std::optional<Desktop> OpenDesktop(DesktopKind kind, const std::string& iniPath,
                                   StartFailure& failure);

} // namespace tabrovo
