#pragma once

#include "platform/WindowSystem.h"

#include <memory>

namespace tabrovo {

class X11Connection;

// The windows of an X11 desktop as an EWMH window manager lists and stacks them, or, without
// one, as the server stacks the root's children. Every operation may be called from several
// threads at once; they take turns on the connection.
class X11Windows : public WindowSystem {
public:
    explicit X11Windows(std::shared_ptr<X11Connection> connection);
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    std::vector<WindowHandle> TopLevelWindows() const override;
    std::string ClassName(WindowHandle window) const override;
    std::string Title(WindowHandle window) const override;
    bool IsWindow(WindowHandle window) const override;
    bool IsVisible(WindowHandle window) const override;
    bool IsMinimised(WindowHandle window) const override;
    // The family of the browser WM_CLASS names (Chromium, Google Chrome, Edge, Brave,
    // Vivaldi; Firefox), in any case.
    BrowserFamily Browser(WindowHandle window) const override;
    // Whether the window's _NET_WM_WINDOW_TYPE lists the desktop or a dock.
    bool IsDesktopFurniture(WindowHandle window) const override;
    // Whether the window carries this process's _NET_WM_PID and this machine's name.
    bool IsOwnWindow(WindowHandle window) const override;
    std::optional<Rect> OuterRect(WindowHandle window) const override;
    std::vector<WindowHandle> Descendants(WindowHandle window) const override;
    WindowHandle Parent(WindowHandle window) const override;
    WindowHandle WindowFromPoint(Point screenPoint) const override;
    WindowHandle ForegroundWindow() const override;
    void BringToTop(WindowHandle window) override;
    WindowHandle DesktopWindow() const override;
    // From Xft.dpi in the root window's resources.
    int DesktopScalePercent() const override;

    // The window manager's name as it gives it (for the log); empty without an EWMH manager.
    std::string WindowManagerName() const;

private:
    std::shared_ptr<X11Connection> connection_;
};

// The scale an X resource database's Xft.dpi asks for, in percent of 96 dots per inch,
// rounded to a whole percent; 100 when it has none or an unusable one.
int ScaleFromResources(std::string_view resources);

} // namespace tabrovo
