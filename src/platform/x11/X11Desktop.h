#pragma once

#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <mutex>
#include <optional>

namespace tabrovo {

// How Capture reads the screen.
enum class CaptureMethod {
    // Through a shared memory segment (MIT-SHM); a capture falls back to the plain request
    // when the server cannot share memory with this process.
    SharedMemory,
    // Through the plain GetImage request, every pixel travelling over the connection.
    Plain,
};

// The desktop of an X11 display, reached through a connection of its own. Every operation
// may be called from several threads at once; they take turns on the connection.
class X11Desktop final : public WindowSystem, public ScreenCapture, public InputSystem {
public:
    // Connects to the display (the DISPLAY variable's when null). Nothing when no display
    // can be reached.
    static std::unique_ptr<X11Desktop> Open(const char* display = nullptr);
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::vector<WindowHandle> TopLevelWindows() const override;
    std::string ClassName(WindowHandle window) const override;
    std::string Title(WindowHandle window) const override;
    bool IsWindow(WindowHandle window) const override;
    bool IsVisible(WindowHandle window) const override;
    bool IsMinimised(WindowHandle window) const override;
    WindowKind Kind(WindowHandle window) const override;
    std::optional<Rect> OuterRect(WindowHandle window) const override;
    std::vector<WindowHandle> Descendants(WindowHandle window) const override;
    WindowHandle Parent(WindowHandle window) const override;
    WindowHandle WindowFromPoint(Point screenPoint) const override;
    WindowHandle ForegroundWindow() const override;
    void BringToTop(WindowHandle window) override;
    WindowHandle DesktopWindow() const override;

    bool CaptureInto(const Rect& rect, Bitmap& target) override;
    // The depth of the root window's visual: 8, 16 or 24 on common displays (a 24-bit display
    // stores 32 bits per pixel).
    int Depth() const override;

    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    void KeyEvent(Key key, Press press) override;
    std::optional<Point> PointerPosition() const override;
    bool IsButtonHeld(PhysicalButton button) const override;
    bool ButtonsSwapped() const override;
    Size ScreenSize() const override;
    bool IsControlHeld() const override;

    // Shared memory is the default; the plain request is there to compare the two.
    void SetCaptureMethod(CaptureMethod method);
    // The way the last capture that read the server was made.
    std::optional<CaptureMethod> LastCaptureMethod() const;

private:
    class Connection;
    explicit X11Desktop(std::unique_ptr<Connection> connection);

    mutable std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

} // namespace tabrovo
