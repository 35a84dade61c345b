#include "autoplay/AutoPlayer.h"

#include "base/Log.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace tabrovo {
namespace {

constexpr int kStopWaitMs = 3000;
constexpr int kStopPollMs = 25;
constexpr int kOverrunFollowUpMs = 200;
constexpr int kSecondReadingPeriodMs = 15000;

} // namespace

void AutoPlayEvents::Push(AutoPlayEvent event) {
    const std::lock_guard guard(mutex_);
    events_.push_back(std::move(event));
}

std::vector<AutoPlayEvent> AutoPlayEvents::TakeAll() {
    const std::lock_guard guard(mutex_);
    return std::exchange(events_, {});
}

void AutoPlayEvents::Clear() {
    const std::lock_guard guard(mutex_);
    events_.clear();
}

AutoPlayer::AutoPlayer(Board& board) : board_(board), clock_(board.Platform().clock) {}

AutoPlayer::~AutoPlayer() {
    Stop(CounterReset::No);
    for (std::thread& thread : abandoned_) {
        thread.join();
    }
}

void AutoPlayer::Start(int cycleHalfPeriod) {
    board_.RaiseLastGameWindow();
    if (worker_.joinable()) {
        return;
    }
    cycleHalfPeriod_ = cycleHalfPeriod;
    board_.BeginAutoPlay();
    workerFinished_ = false;
    {
        const std::lock_guard guard(errorMutex_);
        error_.clear();
    }
    worker_ = std::thread([this] { WorkerLoop(); });
}

void AutoPlayer::Stop(CounterReset reset) {
    board_.RequestStop();
    bool ended = true;
    if (worker_.joinable()) {
        // Real time, whatever clock the board plays by: a stuck worker must not hold the
        // user interface longer than this.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
        while (!workerFinished_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (workerFinished_) {
            worker_.join();
        } else {
            LogWarning("auto-play worker did not end within ", kStopWaitMs,
                       " ms of the stop; it is left to end by itself");
            abandoned_.push_back(std::move(worker_));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ended = false;
        }
        worker_ = std::thread();
    }
    // A worker left running keeps the stop: its next wait or press ends it.
    if (ended) {
        board_.EndAutoPlay();
    }
    if (reset == CounterReset::Yes) {
        board_.ResetCounters();
        events_.Clear();
    }
}

std::string AutoPlayer::Error() const {
    const std::lock_guard guard(errorMutex_);
    return error_;
}

// The worker ends on any failure, saying why; the window takes the event and ends auto-play.
void AutoPlayer::Fail(const std::string& reason) {
    LogError("auto-play worker failed: ", reason);
    {
        const std::lock_guard guard(errorMutex_);
        error_ = reason;
    }
    board_.SetFailedStatus(reason);
    events_.Push({AutoPlayEvent::Kind::Failed, reason});
}

bool AutoPlayer::WaitOrStop(int milliseconds) {
    int remaining = milliseconds;
    while (remaining > 0) {
        if (board_.StopRequested()) {
            return true;
        }
        const int step = std::min(remaining, kStopPollMs);
        clock_.SleepMs(step);
        remaining -= step;
    }
    return board_.StopRequested();
}

void AutoPlayer::WorkerLoop() {
    try {
        board_.Reset();
        int wait = 0;
        bool ended = false;
        while (!WaitOrStop(wait)) {
            const std::uint64_t start = clock_.TickMs();
            const int period = 2 * cycleHalfPeriod_;
            board_.RunCycle(ReadFirst::Yes, PerformMoves::Yes);
            if (board_.GameEnded() && !ended) {
                events_.Push({AutoPlayEvent::Kind::GameEnded, {}});
            }
            ended = board_.GameEnded();
            if (WaitOrStop(board_.PostActionDelay())) {
                break;
            }
            if (period >= kSecondReadingPeriodMs) {
                board_.ReadTable();
            }
            events_.Push({AutoPlayEvent::Kind::Cycled, {}});
            const long long elapsed =
                static_cast<long long>(clock_.TickMs()) - static_cast<long long>(start);
            wait = static_cast<int>(period - elapsed);
            if (wait <= 0) {
                wait = kOverrunFollowUpMs;
            }
            if (board_.LookSoon()) {
                wait = std::min(wait, Board::kSoonMs);
            }
        }
    } catch (const std::exception& error) {
        Fail(error.what());
    } catch (...) {
        Fail("an error of unknown kind");
    }
    workerFinished_ = true;
}

} // namespace tabrovo
