// The wlroots screen copy against a compositor of the test's own (FakeCompositor): an output
// that goes away, or cannot be copied for good, ends the screen (said as revoked, its last
// frame no longer read) until the user asks again; a copy that fails for a moment does not.
#include "platform/wayland/WlrScreencopy.h"

#include "FakeCompositor.h"
#include "RecordingLog.h"
#include "WaitFor.h"
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"
#include "platform/wayland/WaylandConnection.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return test::WaitFor(done, limit, 10ms);
}

class WaylandScreenCopy : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tabrovo-fake-wayland-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        compositor_ = std::make_unique<test::FakeCompositor>(folder_.string(), Size{64, 40});
        wayland_ = WaylandConnection::Open(compositor_->Display().c_str());
        ASSERT_NE(wayland_, nullptr);
        copy_ = WlrScreencopy::Open(*wayland_);
        ASSERT_NE(copy_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return copy_->FrameSize() == Size{64, 40}; }, 5s));
    }
    void TearDown() override {
        copy_.reset();
        wayland_.reset();
        compositor_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    test::RecordingLog log_;
    fs::path folder_;
    std::unique_ptr<test::FakeCompositor> compositor_;
    std::unique_ptr<WaylandConnection> wayland_;
    std::unique_ptr<WlrScreencopy> copy_;
};

TEST_F(WaylandScreenCopy, AnOutputThatGoesAwayEndsTheScreenUntilAskedAgain) {
    const ScreenWindows windows(*copy_);
    StreamCapture capture(*copy_);
    Bitmap picture;
    ASSERT_TRUE(capture.CaptureInto({0, 0, 4, 4}, picture));
    EXPECT_EQ(picture.GetPixel(1, 1), MakeColorRef(0x80, 0x80, 0x80));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Granted);
    EXPECT_EQ(windows.DesktopScalePercent(), 100) << "wl_output's scale, without xdg-output";

    compositor_->AddOutput({32, 20}, 2);
    compositor_->RemoveOutput();
    ASSERT_TRUE(WaitFor([&] { return copy_->AccessState() == ScreenAccessState::Revoked; }, 5s))
        << "the output's going was not noticed";
    EXPECT_TRUE(log_.Has(LogLevel::Warning, "screen copy: the output went away"));
    EXPECT_TRUE(copy_->Ended());
    EXPECT_FALSE(copy_->FrameSize()) << "the last frame is still read";
    EXPECT_FALSE(capture.CaptureInto({0, 0, 4, 4}, picture));
    EXPECT_FALSE(windows.IsWindow(ScreenWindows::kScreen));
    EXPECT_TRUE(windows.TopLevelWindows().empty());
    // Nothing more is asked of an output that has gone.
    const int captures = compositor_->Captures();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(compositor_->Captures(), captures);

    // Asked again, the screen is the output there is now, in its place and at its scale.
    copy_->Ask();
    ASSERT_TRUE(WaitFor([&] { return copy_->FrameSize() == Size{32, 20}; }, 5s));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Granted);
    EXPECT_FALSE(copy_->Ended());
    EXPECT_EQ(copy_->Origin(), (Point{64, 0}));
    EXPECT_EQ(windows.DesktopScalePercent(), 200);
    EXPECT_EQ(windows.OuterRect(ScreenWindows::kScreen), (Rect{64, 0, 96, 20}));
}

TEST_F(WaylandScreenCopy, WithNoOutputLeftAskingAgainWaitsForOne) {
    compositor_->RemoveOutput();
    ASSERT_TRUE(WaitFor([&] { return copy_->AccessState() == ScreenAccessState::Revoked; }, 5s));
    copy_->Ask();
    EXPECT_TRUE(WaitFor(
        [&] { return log_.Has(LogLevel::Warning, "the compositor has no output to copy"); }, 5s));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Revoked);
    compositor_->AddOutput({48, 30});
    ASSERT_TRUE(WaitFor(
        [&] {
            copy_->Ask();
            return copy_->FrameSize() == Size{48, 30};
        },
        5s));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Granted);
}

TEST_F(WaylandScreenCopy, ACopyThatFailsForAMomentIsTriedAgainAndOneThatFailsForGoodEnds) {
    // A mode being set: a copy or two fail, then the frames come again.
    compositor_->FailCopies(true);
    compositor_->Damage();
    ASSERT_TRUE(WaitFor(
        [&] {
            return log_.Has(LogLevel::Warning, "the compositor could not copy the output; "
                                               "trying again");
        },
        5s));
    std::this_thread::sleep_for(700ms);
    compositor_->FailCopies(false);
    const std::uint64_t frames = copy_->FrameCount();
    ASSERT_TRUE(WaitFor([&] { return copy_->FrameCount() > frames; }, 5s));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Granted);

    // Copies that fail on and on for 5 s: the output is gone for good, said or not.
    compositor_->FailCopies(true);
    compositor_->Damage();
    ASSERT_TRUE(WaitFor([&] { return copy_->AccessState() == ScreenAccessState::Revoked; }, 10s));
    EXPECT_TRUE(log_.Has(LogLevel::Warning, "could not copy the output for 5 s"));
    EXPECT_FALSE(copy_->FrameSize());
    compositor_->FailCopies(false);
    copy_->Ask();
    ASSERT_TRUE(WaitFor([&] { return copy_->FrameSize().has_value(); }, 5s));
    EXPECT_EQ(copy_->AccessState(), ScreenAccessState::Granted);
}

} // namespace
} // namespace tabrovo
