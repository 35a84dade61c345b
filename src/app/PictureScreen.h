#pragma once

#include "image/Bitmap.h"
#include "platform/ReadOnlyInput.h"
#include "platform/wayland/FrameSource.h"
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tabrovo {

// A saved screenshot as the screen, for reading it as the program reads the real one: the
// picture is the one window there is, as a Wayland screen is, and nothing can be pressed on
// it. Its top-left pixel is screen point (0, 0).
class PictureScreen {
public:
    // `name` names the picture where a window's title and class would be named.
    PictureScreen(Bitmap picture, std::string name);
    PictureScreen(const PictureScreen&) = delete;
    PictureScreen& operator=(const PictureScreen&) = delete;

    WindowSystem& Windows() { return named_; }
    ScreenCapture& Capture() { return capture_; }
    InputSystem& Input() { return input_; }

private:
    // The picture as the one frame that ever arrives.
    class PictureFrames final : public FrameSource {
    public:
        explicit PictureFrames(Bitmap picture) : picture_(std::move(picture)) {}
        bool ReadNewest(const std::function<void(const FrameView&)>& read) override;
        Point Origin() const override { return {0, 0}; }
        std::uint64_t FrameCount() const override { return picture_.IsEmpty() ? 0 : 1; }

    private:
        Bitmap picture_;
    };

    // The screen's one window under the picture's name, for the findings and the log.
    class NamedWindows final : public WindowSystem {
    public:
        NamedWindows(const WindowSystem& windows, std::string name)
            : windows_(windows), name_(std::move(name)) {}
        std::vector<WindowHandle> TopLevelWindows() const override {
            return windows_.TopLevelWindows();
        }
        std::string ClassName(WindowHandle window) const override {
            return IsWindow(window) ? "screenshot" : "";
        }
        std::string Title(WindowHandle window) const override {
            return IsWindow(window) ? name_ : "";
        }
        bool IsWindow(WindowHandle window) const override { return windows_.IsWindow(window); }
        bool IsVisible(WindowHandle window) const override { return windows_.IsVisible(window); }
        bool IsMinimised(WindowHandle window) const override {
            return windows_.IsMinimised(window);
        }
        BrowserFamily Browser(WindowHandle window) const override {
            return windows_.Browser(window);
        }
        bool IsDesktopFurniture(WindowHandle window) const override {
            return windows_.IsDesktopFurniture(window);
        }
        bool IsOwnWindow(WindowHandle window) const override {
            return windows_.IsOwnWindow(window);
        }
        std::optional<Rect> OuterRect(WindowHandle window) const override {
            return windows_.OuterRect(window);
        }
        std::vector<WindowHandle> Descendants(WindowHandle window) const override {
            return windows_.Descendants(window);
        }
        WindowHandle Parent(WindowHandle window) const override { return windows_.Parent(window); }
        WindowHandle WindowFromPoint(Point screenPoint) const override {
            return windows_.WindowFromPoint(screenPoint);
        }
        WindowHandle ForegroundWindow() const override { return windows_.ForegroundWindow(); }
        void BringToTop(WindowHandle) override {}
        bool CanBringToTop() const override { return false; }
        WindowHandle DesktopWindow() const override { return windows_.DesktopWindow(); }
        int DesktopScalePercent() const override { return windows_.DesktopScalePercent(); }
        bool ResamplesPictures() const override { return windows_.ResamplesPictures(); }

    private:
        const WindowSystem& windows_;
        std::string name_;
    };

    PictureFrames frames_;
    ScreenWindows windows_;
    NamedWindows named_;
    StreamCapture capture_;
    ReadOnlyInput input_;
};

// No screen is wider or taller than this; a screenshot that says it is was not taken of one.
inline constexpr int kMaxScreenshotSide = 16384;
// Nor has one more pixels than a square screen of this side (8192 x 8192, 256 MiB as the
// program holds them); a desktop of several monitors side by side may be wide, but not that
// large.
inline constexpr int kMaxScreenshotSquareSide = 8192;
inline constexpr std::int64_t kMaxScreenshotPixels =
    std::int64_t{kMaxScreenshotSquareSide} * kMaxScreenshotSquareSide;

// The screenshot in a PNG file, or nothing with the reason in one line: a file that is
// missing or cannot be read, is not a PNG image, is damaged, or has a size no screen has.
// The size is judged from the file's first bytes, before the rest is read or decoded.
std::optional<Bitmap> LoadScreenshot(const std::string& path, std::string& reason);

} // namespace tabrovo
