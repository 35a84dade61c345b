#pragma once

#include "platform/InputSystem.h"
#include "platform/ScreenAccess.h"
#include "platform/wayland/FrameSource.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"

#include <memory>
#include <string>

namespace tabrovo {

class WaylandConnection;
class WlrScreencopy;

// The desktop of a Wayland session: its screen, through whichever of the two ways the
// compositor offers (its own wlr screen copy, or the desktop portal's ScreenCast), as the one
// window there is to search. Input through the compositor's virtual pointer and keyboard where
// it reads through the screen copy and has them, on the screen copy's one connection; through
// the RemoteDesktop portal where the desktop has it; elsewhere reading and advice, no input.
class WaylandDesktop {
public:
    struct Options {
        // The portal's token from the last start, and where the next one goes.
        std::string restoreToken;
        PortalScreenCast::TokenKeeper keepToken;
        // The compositor's display (WAYLAND_DISPLAY's when empty).
        std::string display;
    };

    // Nothing, with the reason logged, when the session offers neither way to its screen.
    static std::unique_ptr<WaylandDesktop> Open(Options options);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    WindowSystem& Windows() { return windows_; }
    ScreenCapture& Capture() { return capture_; }
    InputSystem& Input() { return *input_; }
    // The user's leave, or on a wlroots desktop whether its output is still there.
    ScreenAccess* Access() { return access_; }
    const FrameSource& Source() const { return *source_; }
    // How the screen is read, for the log and the about box.
    const std::string& CaptureName() const { return captureName_; }
    // Whether one of the program's own windows has the keyboard's focus now, which no other
    // client would be told; from any thread.
    void SetProgramFocused(bool focused) { windows_.SetProgramFocused(focused); }

private:
    WaylandDesktop(std::unique_ptr<WaylandConnection> wayland, std::unique_ptr<FrameSource> source,
                   ScreenAccess* access, std::string captureName,
                   std::unique_ptr<InputSystem> input);

    // The compositor's connection of the screen copy and its input, which go before it; none
    // on the portal's way.
    std::unique_ptr<WaylandConnection> wayland_;
    std::unique_ptr<FrameSource> source_;
    ScreenAccess* access_;
    std::string captureName_;
    ScreenWindows windows_;
    StreamCapture capture_;
    // Declared after the source, which it may use until it goes.
    std::unique_ptr<InputSystem> input_;
};

} // namespace tabrovo
