// The Wayland backend's parts that need no compositor: the frame's pixels as the program's,
// and the screen as the one window there is.
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// A frame held in memory, as a source holds the newest one.
class MemoryFrames final : public FrameSource {
public:
    // A width x height frame whose pixel (x, y) has red x, green y and blue 7, stored in
    // `order`, rows `stride` bytes apart, bottom row first when `bottomUp`.
    void Show(int width, int height, PixelOrder order, bool bottomUp = false, int padding = 8) {
        frame_ = {nullptr, width, height, width * 4 + padding, order, bottomUp};
        bytes_.assign(static_cast<std::size_t>(frame_.stride * height), 0xEE);
        for (int y = 0; y < height; ++y) {
            const int stored = bottomUp ? height - 1 - y : y;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &bytes_[static_cast<std::size_t>(stored * frame_.stride + x * 4)];
                const std::uint8_t red = static_cast<std::uint8_t>(x);
                const std::uint8_t green = static_cast<std::uint8_t>(y);
                p[0] = order == PixelOrder::BGRx ? 7 : red;
                p[1] = green;
                p[2] = order == PixelOrder::BGRx ? red : 7;
                p[3] = 0xFF; // alpha or padding: never part of a colour
            }
        }
        frame_.pixels = bytes_.data();
        ++count_;
    }
    bool ReadNewest(const std::function<void(const FrameView&)>& read) override {
        if (count_ == 0) {
            return false;
        }
        read(frame_);
        return true;
    }
    Point Origin() const override { return origin; }
    std::uint64_t FrameCount() const override { return count_; }
    int ScalePercent() const override { return scale; }
    bool Ended() const override { return ended; }

    Point origin{0, 0};
    int scale = 100;
    bool ended = false;

private:
    std::vector<std::uint8_t> bytes_;
    FrameView frame_;
    std::uint64_t count_ = 0;
};

TEST(WaylandScreenCapture, GivesTheFramesPixelsInEveryOrderAndBlackBeyondIt) {
    const struct {
        PixelOrder order;
        bool bottomUp;
    } layouts[] = {{PixelOrder::BGRx, false}, {PixelOrder::RGBx, false}, {PixelOrder::BGRx, true}};
    for (const auto& layout : layouts) {
        MemoryFrames frames;
        frames.origin = {100, 50};
        StreamCapture capture(frames);
        Bitmap picture;
        EXPECT_FALSE(capture.CaptureInto({100, 50, 110, 60}, picture)) << "no frame yet";

        frames.Show(40, 30, layout.order, layout.bottomUp);
        // Half inside the frame's top-left corner, half beyond it.
        ASSERT_TRUE(capture.CaptureInto({90, 45, 110, 55}, picture));
        ASSERT_EQ(picture.GetSize(), (Size{20, 10}));
        EXPECT_EQ(picture.GetPixel(10, 5), MakeColorRef(0, 0, 7)) << "the frame's first pixel";
        EXPECT_EQ(picture.GetPixel(19, 9), MakeColorRef(9, 4, 7));
        EXPECT_EQ(picture.GetPixel(9, 9), MakeColorRef(0, 0, 0)) << "left of the frame";
        EXPECT_EQ(picture.GetPixel(15, 4), MakeColorRef(0, 0, 0)) << "above the frame";
        // The fourth byte of a stored pixel never shows.
        EXPECT_EQ(picture.Row(9)[19] >> 24, 0u);

        // The bottom-right corner, and a rectangle wholly beyond the frame.
        ASSERT_TRUE(capture.CaptureInto({138, 78, 142, 82}, picture));
        EXPECT_EQ(picture.GetPixel(1, 1), MakeColorRef(39, 29, 7));
        EXPECT_EQ(picture.GetPixel(2, 1), MakeColorRef(0, 0, 0));
        EXPECT_EQ(picture.GetPixel(1, 2), MakeColorRef(0, 0, 0));
        ASSERT_TRUE(capture.CaptureInto({500, 500, 503, 502}, picture));
        EXPECT_EQ(picture.GetPixel(2, 1), MakeColorRef(0, 0, 0));

        EXPECT_FALSE(capture.CaptureInto({10, 10, 10, 20}, picture)) << "an empty rectangle";
    }
}

TEST(WaylandScreenWindows, TheScreenIsTheOneWindowOnceAFrameHasCome) {
    MemoryFrames frames;
    frames.origin = {1920, 0};
    const ScreenWindows windows(frames);
    EXPECT_TRUE(windows.TopLevelWindows().empty());
    EXPECT_FALSE(windows.OuterRect(ScreenWindows::kScreen));
    EXPECT_EQ(windows.WindowFromPoint({1930, 10}), kNoWindow);

    frames.Show(1280, 800, PixelOrder::BGRx);
    EXPECT_EQ(windows.TopLevelWindows(), std::vector<WindowHandle>{ScreenWindows::kScreen});
    EXPECT_EQ(windows.OuterRect(ScreenWindows::kScreen), (Rect{1920, 0, 3200, 800}));
    EXPECT_FALSE(windows.Title(ScreenWindows::kScreen).empty()) << "an untitled window is skipped";
    EXPECT_TRUE(windows.IsVisible(ScreenWindows::kScreen));
    EXPECT_EQ(windows.WindowFromPoint({1930, 10}), ScreenWindows::kScreen);
    EXPECT_EQ(windows.WindowFromPoint({10, 10}), kNoWindow);
    // The game is searched in the screen, never passed over as the desktop itself.
    EXPECT_NE(windows.DesktopWindow(), ScreenWindows::kScreen);
    EXPECT_FALSE(windows.IsDesktopFurniture(ScreenWindows::kScreen));
    EXPECT_FALSE(windows.IsWindow(ScreenWindows::kScreen + 1));
}

TEST(WaylandScreenWindows, AScreenThatHasGoneIsNoWindowAndItsLastFrameIsNotItsPlace) {
    MemoryFrames frames;
    const ScreenWindows windows(frames);
    frames.Show(1280, 800, PixelOrder::BGRx);
    ASSERT_TRUE(windows.IsWindow(ScreenWindows::kScreen));
    frames.ended = true;
    EXPECT_FALSE(windows.IsWindow(ScreenWindows::kScreen));
    EXPECT_TRUE(windows.TopLevelWindows().empty());
    EXPECT_FALSE(windows.OuterRect(ScreenWindows::kScreen));
    EXPECT_EQ(windows.ForegroundWindow(), kNoWindow);
}

TEST(WaylandScreenWindows, TheDesktopsScaleIsTheSources) {
    MemoryFrames frames;
    const ScreenWindows windows(frames);
    for (const int scale : {100, 125, 150, 200}) {
        frames.scale = scale;
        EXPECT_EQ(windows.DesktopScalePercent(), scale);
    }
}

TEST(WaylandScreenWindows, NothingOfTheScreenIsInFrontWhileTheProgramsOwnWindowHasTheFocus) {
    MemoryFrames frames;
    ScreenWindows windows(frames);
    EXPECT_EQ(windows.ForegroundWindow(), kNoWindow) << "no screen yet";
    frames.Show(640, 480, PixelOrder::BGRx);
    EXPECT_EQ(windows.ForegroundWindow(), ScreenWindows::kScreen);

    // Told from the window's thread while another (the auto-play worker) asks.
    std::atomic<bool> told{false};
    std::thread window([&] {
        windows.SetProgramFocused(true);
        told = true;
    });
    window.join();
    ASSERT_TRUE(told);
    EXPECT_EQ(windows.ForegroundWindow(), kNoWindow);
    // The screen is still there to search and to press on; only the keyboard is the program's.
    EXPECT_TRUE(windows.IsWindow(ScreenWindows::kScreen));
    EXPECT_EQ(windows.WindowFromPoint({10, 10}), ScreenWindows::kScreen);

    windows.SetProgramFocused(false);
    EXPECT_EQ(windows.ForegroundWindow(), ScreenWindows::kScreen);
}

} // namespace
} // namespace tabrovo
