#pragma once

#include "base/WindowHandle.h"
#include "image/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// The families of browsers by how they zoom a page: each has its own ladder of zoom levels.
enum class BrowserFamily { None, Chromium, Firefox };

// The desktop's windows as the program needs them. Every query answers for a window that
// has vanished meanwhile with its failure value (empty, false, nothing), never an error.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Top-level application windows, front-most first.
    virtual std::vector<WindowHandle> TopLevelWindows() const = 0;
    // The window's class (on X11 the class part of WM_CLASS, else its instance part).
    virtual std::string ClassName(WindowHandle window) const = 0;
    // The window's title or text, as UTF-8 bytes (possibly invalid ones).
    virtual std::string Title(WindowHandle window) const = 0;
    virtual bool IsWindow(WindowHandle window) const = 0;
    virtual bool IsVisible(WindowHandle window) const = 0;
    virtual bool IsMinimised(WindowHandle window) const = 0;
    // The browser family the window belongs to, None for a window of another program.
    virtual BrowserFamily Browser(WindowHandle window) const = 0;
    bool IsBrowserWindow(WindowHandle window) const {
        return Browser(window) != BrowserFamily::None;
    }
    // Whether the window is desktop furniture (the desktop itself, a panel or dock, a tool
    // window of the shell) that the search for the game passes over.
    virtual bool IsDesktopFurniture(WindowHandle window) const = 0;
    // Whether the window is one of this program's own (its main window, the findings window
    // that shows a picture of the game, a dialog), which is never the game's, however large.
    virtual bool IsOwnWindow(WindowHandle window) const = 0;
    // The outer rectangle in screen coordinates, frame included.
    virtual std::optional<Rect> OuterRect(WindowHandle window) const = 0;
    // Every window below this one, depth first.
    virtual std::vector<WindowHandle> Descendants(WindowHandle window) const = 0;
    // The window's parent, or kNoWindow for a top-level window.
    virtual WindowHandle Parent(WindowHandle window) const = 0;
    // The front-most visible top-level window whose outer rectangle holds the point.
    virtual WindowHandle WindowFromPoint(Point screenPoint) const = 0;
    virtual WindowHandle ForegroundWindow() const = 0;
    // Raises the window and makes it the foreground window.
    virtual void BringToTop(WindowHandle window) = 0;
    // Whether BringToTop does anything: a desktop may keep programs from raising others'
    // windows.
    virtual bool CanBringToTop() const { return true; }
    virtual WindowHandle DesktopWindow() const = 0;
    // The scale the desktop asks programs to draw at, in percent (125 for 120 dots per inch);
    // 100 when it says nothing.
    virtual int DesktopScalePercent() const = 0;
    // Whether the desktop shows programs' pictures resampled at its scale: a Wayland compositor
    // at a fractional scale that cannot ask programs to draw at it (no fractional-scale
    // protocol) has them draw at the whole scale above, and an X11 program under it draws at 1;
    // either way no page zoom gives back a page's own pixels.
    virtual bool ResamplesPictures() const { return false; }
};

} // namespace tabrovo
