// The auto-play worker's timing: the cycle period, the follow-up after an overrun, the
// second reading of long periods, how fast it stops, and the events it tells.

#include "ProgramBitmaps.h"
#include "autoplay/AutoPlayer.h"
#include "board/KessalyBoard.h"
#include "platform/SystemClock.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// A clock that jumps instead of sleeping, safe to use from the worker and the test.
class VirtualClock final : public Clock {
public:
    std::uint64_t TickMs() const override { return now_.load(); }
    void SleepMs(int milliseconds) override {
        if (milliseconds > 0) {
            now_ += static_cast<std::uint64_t>(milliseconds);
        }
        // Give the other thread a chance, as a real sleep would.
        std::this_thread::yield();
    }
    void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }

private:
    std::atomic<std::uint64_t> now_{5000000};
};

// The windows as the board sees them, with a count of the searches for the game.
class CountingWindows final : public WindowSystem {
public:
    explicit CountingWindows(WindowSystem& inner) : inner_(inner) {}
    std::vector<WindowHandle> TopLevelWindows() const override {
        ++searches;
        return inner_.TopLevelWindows();
    }
    std::string ClassName(WindowHandle w) const override { return inner_.ClassName(w); }
    std::string Title(WindowHandle w) const override { return inner_.Title(w); }
    bool IsWindow(WindowHandle w) const override { return inner_.IsWindow(w); }
    bool IsVisible(WindowHandle w) const override { return inner_.IsVisible(w); }
    bool IsMinimised(WindowHandle w) const override { return inner_.IsMinimised(w); }
    BrowserFamily Browser(WindowHandle w) const override { return inner_.Browser(w); }
    bool IsDesktopFurniture(WindowHandle w) const override { return inner_.IsDesktopFurniture(w); }
    bool IsOwnWindow(WindowHandle w) const override { return inner_.IsOwnWindow(w); }
    std::optional<Rect> OuterRect(WindowHandle w) const override { return inner_.OuterRect(w); }
    std::vector<WindowHandle> Descendants(WindowHandle w) const override {
        return inner_.Descendants(w);
    }
    WindowHandle Parent(WindowHandle w) const override { return inner_.Parent(w); }
    WindowHandle WindowFromPoint(Point p) const override { return inner_.WindowFromPoint(p); }
    WindowHandle ForegroundWindow() const override { return inner_.ForegroundWindow(); }
    void BringToTop(WindowHandle w) override { inner_.BringToTop(w); }
    WindowHandle DesktopWindow() const override { return inner_.DesktopWindow(); }
    int DesktopScalePercent() const override { return inner_.DesktopScalePercent(); }

    mutable std::atomic<int> searches{0};

private:
    WindowSystem& inner_;
};

// A board whose cycle only records when it started and takes a given time; the cycles from
// `endsGameAt` on (counted from 0) find a game ended.
class TimedBoard final : public CKessalyBoard {
public:
    TimedBoard(const BoardPlatform& platform, VirtualClock* clock, int cycleMs, int pauseMs,
               std::size_t endsGameAt = 1000)
        : CKessalyBoard(platform), clock_(clock), cycleMs_(cycleMs), pauseMs_(pauseMs),
          endsGameAt_(endsGameAt) {}

    std::vector<std::uint64_t> Starts() {
        const std::lock_guard guard(startsMutex_);
        return starts_;
    }

protected:
    bool Cycle(ReadFirst) override {
        {
            const std::lock_guard guard(startsMutex_);
            starts_.push_back(platform_.clock.TickMs());
            gameEnded_ = starts_.size() > endsGameAt_;
        }
        if (clock_ != nullptr) {
            clock_->Advance(static_cast<std::uint64_t>(cycleMs_));
        }
        postActionDelay = pauseMs_;
        return true;
    }

private:
    VirtualClock* clock_;
    int cycleMs_;
    int pauseMs_;
    std::size_t endsGameAt_;
    std::mutex startsMutex_;
    std::vector<std::uint64_t> starts_;
};

class WorkerTest : public ::testing::Test {
protected:
    // Runs the worker at the half period until it has started `cycles` cycles; the cycle
    // starts, in ms, and the events the worker told are kept in `events_`.
    std::vector<std::uint64_t> Run(TimedBoard& board, int halfPeriod, std::size_t cycles) {
        AutoPlayer player(board);
        player.Start(halfPeriod);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (board.Starts().size() < cycles && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        player.Stop(CounterReset::No);
        events_ = player.TakeEvents();
        return board.Starts();
    }
    int EventsOf(AutoPlayEvent::Kind kind) const {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [kind](const auto& e) { return e.kind == kind; }));
    }
    static std::vector<std::uint64_t> Gaps(const std::vector<std::uint64_t>& starts) {
        std::vector<std::uint64_t> gaps;
        for (std::size_t i = 1; i < starts.size(); ++i) {
            gaps.push_back(starts[i] - starts[i - 1]);
        }
        return gaps;
    }

    FakeDesktop desktop_;
    CountingWindows windows_{desktop_};
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    VirtualClock clock_;
    std::vector<AutoPlayEvent> events_;
};

TEST_F(WorkerTest, CyclesStartOnePeriodApart) {
    TimedBoard board({windows_, desktop_, desktop_, clock_, resources_}, &clock_, 120, 500);
    const auto starts = Run(board, 1000, 6);
    ASSERT_GE(starts.size(), 6u);
    for (const std::uint64_t gap : Gaps(starts)) {
        EXPECT_EQ(gap, 2000u);
    }
    EXPECT_GE(EventsOf(AutoPlayEvent::Kind::Cycled), 5);
    EXPECT_EQ(EventsOf(AutoPlayEvent::Kind::GameEnded), 0);
}

TEST_F(WorkerTest, OverrunIsFollowedTwoHundredMillisecondsLater) {
    // A cycle of 300 ms and a pause of 500 ms overrun the 400 ms period.
    TimedBoard board({windows_, desktop_, desktop_, clock_, resources_}, &clock_, 300, 500);
    const auto starts = Run(board, 200, 5);
    ASSERT_GE(starts.size(), 5u);
    for (const std::uint64_t gap : Gaps(starts)) {
        EXPECT_EQ(gap, 300u + 500u + 200u);
    }
}

TEST_F(WorkerTest, LongPeriodsReadTheTableOnceMore) {
    for (const auto& [halfPeriod, extraReadings] :
         {std::pair{7499, false}, std::pair{7500, true}}) {
        SCOPED_TRACE(halfPeriod);
        windows_.searches = 0;
        TimedBoard board({windows_, desktop_, desktop_, clock_, resources_}, &clock_, 10, 0);
        const auto starts = Run(board, halfPeriod, 4);
        ASSERT_GE(starts.size(), 4u);
        // Each further reading looks for the game window once.
        if (extraReadings) {
            EXPECT_GE(windows_.searches.load(), 3);
        } else {
            EXPECT_EQ(windows_.searches.load(), 0);
        }
    }
}

TEST_F(WorkerTest, StopsQuicklyWhileACycleIsInItsPause) {
    SystemClock realClock;
    TimedBoard board({windows_, desktop_, desktop_, realClock, resources_}, nullptr, 0, 60000);
    AutoPlayer player(board);
    player.Start(200);
    ASSERT_TRUE([&] {
        for (int i = 0; i < 2000 && board.Starts().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !board.Starts().empty();
    }());
    EXPECT_TRUE(player.Running());
    EXPECT_TRUE(board.AutoPlaying());
    const auto start = std::chrono::steady_clock::now();
    player.Stop(CounterReset::Yes);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(3300));
    EXPECT_FALSE(player.Running());
    EXPECT_TRUE(player.TakeEvents().empty());
    EXPECT_EQ(board.PostActionDelay(), 0);
    // Stopped, the board is the window's again: no stop stays requested for its own cycles.
    EXPECT_FALSE(board.AutoPlaying());
    EXPECT_FALSE(board.StopRequested());
    // A second start while one runs only brings the game forward.
    player.Start(200);
    player.Start(200);
    player.Stop(CounterReset::No);
}

TEST_F(WorkerTest, AGameEndedIsToldOnceAfterItsCycle) {
    TimedBoard board({windows_, desktop_, desktop_, clock_, resources_}, &clock_, 10, 0, 2);
    Run(board, 500, 6);
    ASSERT_GE(events_.size(), 4u);
    // Two cycles, then the game found ended at the third and at every one after it.
    EXPECT_EQ(events_[0].kind, AutoPlayEvent::Kind::Cycled);
    EXPECT_EQ(events_[1].kind, AutoPlayEvent::Kind::Cycled);
    EXPECT_EQ(events_[2].kind, AutoPlayEvent::Kind::GameEnded);
    EXPECT_EQ(events_[3].kind, AutoPlayEvent::Kind::Cycled);
    EXPECT_EQ(EventsOf(AutoPlayEvent::Kind::GameEnded), 1);
}

} // namespace
} // namespace tabrovo
