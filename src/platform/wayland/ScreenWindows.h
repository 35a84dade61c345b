#pragma once

#include "platform/WindowSystem.h"
#include "platform/wayland/FrameSource.h"

#include <atomic>

namespace tabrovo {

// The windows of a Wayland desktop as the program can know them. Wayland gives no program a
// list of the others' windows, so the screen the source shows is the one window there is: the
// game is found in it by its pixels alone, and is gone when they are.
class ScreenWindows final : public WindowSystem {
public:
    static constexpr WindowHandle kScreen = 1;
    // Names the window where the game's window would be named (logs, reports).
    static constexpr const char* kScreenTitle = "Wayland screen";

    explicit ScreenWindows(FrameSource& source) : source_(source) {}

    // The screen, once its first frame has arrived and while it lasts.
    std::vector<WindowHandle> TopLevelWindows() const override;
    std::string ClassName(WindowHandle window) const override;
    std::string Title(WindowHandle window) const override;
    bool IsWindow(WindowHandle window) const override;
    bool IsVisible(WindowHandle window) const override { return IsWindow(window); }
    bool IsMinimised(WindowHandle) const override { return false; }
    // Which browser draws the game cannot be known from the pixels of a whole screen.
    BrowserFamily Browser(WindowHandle) const override { return BrowserFamily::None; }
    bool IsDesktopFurniture(WindowHandle) const override { return false; }
    // The screen holds the program's windows too; they are told apart by their pixels.
    bool IsOwnWindow(WindowHandle) const override { return false; }
    std::optional<Rect> OuterRect(WindowHandle window) const override;
    std::vector<WindowHandle> Descendants(WindowHandle) const override { return {}; }
    WindowHandle Parent(WindowHandle) const override { return kNoWindow; }
    WindowHandle WindowFromPoint(Point screenPoint) const override;
    // No client of a Wayland desktop is told which other window has the keyboard; the program
    // knows only when its own has. Then no window of the screen is in front (so that a chord
    // meant for the game's browser is never sent to the program itself); otherwise the screen.
    WindowHandle ForegroundWindow() const override {
        return !programFocused_.load() && IsWindow(kScreen) ? kScreen : kNoWindow;
    }
    // Whether one of the program's own windows has the keyboard's focus now; from any thread
    // (the window's, told by Qt).
    void SetProgramFocused(bool focused) { programFocused_.store(focused); }
    // Wayland lets no client raise another's window. The program's own clicks on the game give
    // the browser the focus on the common desktops, and the game must stay uncovered anyway.
    void BringToTop(WindowHandle) override {}
    bool CanBringToTop() const override { return false; }
    // No window stands for the desktop itself: the screen is the place to search.
    WindowHandle DesktopWindow() const override { return kNoWindow; }
    // The compositor's scale of the screen's output, as the source has it.
    int DesktopScalePercent() const override { return source_.ScalePercent(); }
    bool ResamplesPictures() const override {
        return !fractionalScaleOffered_ && DesktopScalePercent() % 100 != 0;
    }
    // Whether the compositor offers the fractional-scale protocol (as its registry said).
    void SetFractionalScaleOffered(bool offered) { fractionalScaleOffered_ = offered; }

private:
    FrameSource& source_;
    std::atomic<bool> programFocused_{false};
    bool fractionalScaleOffered_ = false;
};

} // namespace tabrovo
