#pragma once

#include "image/Bitmap.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// An in-memory desktop for tests: windows with rectangles, stacking, states and pixel
// contents, a pointer with buttons and keys, a clock that moves only when told or slept,
// and a record of every synthetic input event.
class FakeDesktop final : public WindowSystem,
                          public ScreenCapture,
                          public InputSystem,
                          public Clock {
public:
    // A browser's page zoom: while the window is in front, Control+0 sets the level 100 and
    // Control+minus the next lower one, and the window's content is drawn anew at the device
    // scale times the level. A browser that does not take the keys changes nothing.
    struct PageZoom {
        // The window's whole content with the page drawn at a scale (a factor).
        std::function<Bitmap(double scale)> draw;
        double deviceScale = 1.0;
        // The browser's zoom levels in percent, rising, 100 among them.
        std::vector<double> levels;
        std::size_t level = 0;
        bool takesKeys = true;
        // The scale the page was last drawn at.
        double Scale() const { return deviceScale * levels.at(level) / 100; }
    };

    struct Window {
        std::string className;
        std::string title;
        Rect rect;
        bool visible = true;
        bool minimised = false;
        // The desktop's answers for the window: a browser's, or furniture such as a panel.
        BrowserFamily browser = BrowserFamily::None;
        bool furniture = false;
        // One of the program's own windows.
        bool own = false;
        WindowHandle parent = kNoWindow;
        // What the window shows, from its outer rectangle's top-left corner; the rest of the
        // rectangle is filled with `fill`.
        Bitmap content;
        ColorRef fill = 0x808080;
        std::optional<PageZoom> zoom;
    };

    struct InputEvent {
        enum class Type { Move, Button, Key } type;
        Point point;
        PhysicalButton button = PhysicalButton::Left;
        Key key = Key::Control;
        Press press = Press::Down;
        std::uint64_t timeMs = 0;

        friend bool operator==(const InputEvent&, const InputEvent&) = default;
    };

    explicit FakeDesktop(Size screenSize = {1920, 1080}, int depth = 24);

    // Adds a top-level window in front of all others (or a child, when parent is set).
    WindowHandle AddWindow(Window window);
    void RemoveWindow(WindowHandle window);
    Window& At(WindowHandle window) { return windows_.at(window); }
    void Raise(WindowHandle window);
    void SetForeground(WindowHandle window) { foreground_ = window; }
    void SetDepth(int depth) { depth_ = depth; }
    void SetSwapped(bool swapped) { swapped_ = swapped; }
    void HoldButton(PhysicalButton button, bool held) { held_[button] = held; }
    // The user presses `button` just after the next capture of an area of `size`, and holds
    // it: the program reads a screen the user is about to press on.
    void HoldButtonAfterCapture(PhysicalButton button, Size size) {
        heldAfterCapture_ = {button, size};
    }
    void HoldControl(bool held) { controlHeld_ = held; }
    void AdvanceMs(std::uint64_t milliseconds) { now_ += milliseconds; }
    const std::vector<InputEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // The whole screen as the windows show it now.
    Bitmap Compose() const;
    // Draws the window's page anew at its zoom's level (the level index given, or the one it
    // has).
    void DrawZoomed(WindowHandle window, std::optional<std::size_t> level = std::nullopt);

    // WindowSystem
    std::vector<WindowHandle> TopLevelWindows() const override;
    std::string ClassName(WindowHandle window) const override;
    std::string Title(WindowHandle window) const override;
    bool IsWindow(WindowHandle window) const override;
    bool IsVisible(WindowHandle window) const override;
    bool IsMinimised(WindowHandle window) const override;
    BrowserFamily Browser(WindowHandle window) const override;
    bool IsDesktopFurniture(WindowHandle window) const override;
    bool IsOwnWindow(WindowHandle window) const override;
    std::optional<Rect> OuterRect(WindowHandle window) const override;
    std::vector<WindowHandle> Descendants(WindowHandle window) const override;
    WindowHandle Parent(WindowHandle window) const override;
    WindowHandle WindowFromPoint(Point screenPoint) const override;
    WindowHandle ForegroundWindow() const override { return foreground_; }
    void BringToTop(WindowHandle window) override;
    bool CanBringToTop() const override { return raises_; }
    // A desktop that lets no program raise another's window.
    void RefuseRaising() { raises_ = false; }
    WindowHandle DesktopWindow() const override { return kDesktop; }
    int DesktopScalePercent() const override { return desktopScale_; }
    void SetDesktopScale(int percent) { desktopScale_ = percent; }

    // ScreenCapture
    bool CaptureInto(const Rect& rect, Bitmap& target) override;
    int Depth() const override { return depth_; }

    // InputSystem
    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    void KeyEvent(Key key, Press press) override;
    std::optional<Point> PointerPosition() const override {
        return seesButtons_ ? std::optional<Point>(pointer_) : std::nullopt;
    }
    bool IsButtonHeld(PhysicalButton button) const override;
    bool ButtonsSwapped() const override { return swapped_; }
    Size ScreenSize() const override { return screen_; }
    bool IsControlHeld() const override { return controlHeld_; }
    bool CanSendInput() const override { return sendsInput_; }
    bool SeesUserButtons() const override { return seesButtons_; }
    std::string DesktopOverWindows() const override {
        const std::lock_guard guard(overMutex_);
        return overWindows_;
    }
    // The desktop lays its own layer over every window (an overview), named; "" takes it away.
    // From any thread.
    void LayOverWindows(std::string what) {
        const std::lock_guard guard(overMutex_);
        overWindows_ = std::move(what);
    }
    // A desktop that shows its screen but takes no input from the program.
    void RefuseInput() { sendsInput_ = false; }
    // A desktop that keeps the user's pointer and buttons from the program.
    void HideUserButtons() { seesButtons_ = false; }

    // Clock
    std::uint64_t TickMs() const override { return now_; }
    void SleepMs(int milliseconds) override;

    static constexpr WindowHandle kDesktop = 1;

private:
    const Window* Find(WindowHandle window) const;
    Bitmap CropBitmap(const Rect& rect) const;

    Size screen_;
    int depth_;
    std::map<WindowHandle, Window> windows_;
    // Top-level windows, front-most first.
    std::vector<WindowHandle> stacking_;
    WindowHandle next_ = 100;
    WindowHandle foreground_ = kNoWindow;
    Point pointer_{0, 0};
    std::map<PhysicalButton, bool> held_;
    std::optional<std::pair<PhysicalButton, Size>> heldAfterCapture_;
    bool swapped_ = false;
    bool controlHeld_ = false;
    // Control as the program's own key events hold it.
    bool syntheticControl_ = false;
    bool sendsInput_ = true;
    bool seesButtons_ = true;
    mutable std::mutex overMutex_;
    std::string overWindows_;
    bool raises_ = true;
    int desktopScale_ = 100;
    std::uint64_t now_ = 1000000;
    std::vector<InputEvent> events_;
};

} // namespace tabrovo
