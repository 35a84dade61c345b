#pragma once

#include "board/Board.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabrovo {

// What auto-play did, in the order it happened.
struct AutoPlayEvent {
    enum class Kind {
        // One cycle ran: the table was read and, where the game allowed, a move pressed.
        Cycled,
        // A game ended and the next one was not begun (Always play again is off).
        GameEnded,
        // The worker failed and ended; `reason` says why.
        Failed,
    };
    Kind kind = Kind::Cycled;
    std::string reason;

    friend bool operator==(const AutoPlayEvent&, const AutoPlayEvent&) = default;
};

// The handover of auto-play's events from its worker to the thread that takes them (the
// window's, at its supervisor's tick): a queue under its own lock.
class AutoPlayEvents {
public:
    void Push(AutoPlayEvent event);
    // Every event pushed since the last call, oldest first.
    std::vector<AutoPlayEvent> TakeAll();
    void Clear();

private:
    std::mutex mutex_;
    std::vector<AutoPlayEvent> events_;
};

// Auto-play: the worker thread that repeats the board's cycle, pressing the game's controls,
// one cycle a period (twice the half period), until it is stopped or fails. It tells what it
// did as events. Start and Stop belong to one thread (the window's); the rest is any thread's.
// It ends before the board it plays on: the board outlives it.
class AutoPlayer {
public:
    // The play speed's multiplier: the half period is the option's speed times this.
    static constexpr double speedFactor = 1.0;

    explicit AutoPlayer(Board& board);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Brings the game forward and, unless a worker already runs, starts one that cycles every
    // 2 × `cycleHalfPeriod` milliseconds.
    void Start(int cycleHalfPeriod);
    // Asks the worker to stop and waits for it a little while (a stuck worker is left to end by
    // itself, never waited for longer). With CounterReset::Yes the board's delay and the events
    // not yet taken are forgotten.
    void Stop(CounterReset reset);
    // Whether a worker runs (it may have ended by itself on a failure).
    bool Running() const { return !workerFinished_.load(); }
    // Why the last worker failed; empty when it did not.
    std::string Error() const;
    std::vector<AutoPlayEvent> TakeEvents() { return events_.TakeAll(); }
    // Where the worker hands its events over (a test may hand over one of its own).
    AutoPlayEvents& Events() { return events_; }
    // The half period the worker was last started with.
    int CycleHalfPeriod() const { return cycleHalfPeriod_; }

private:
    void WorkerLoop();
    void Fail(const std::string& reason);
    // Waits up to `milliseconds` unless a stop is requested meanwhile; true when stopped.
    bool WaitOrStop(int milliseconds);

    Board& board_;
    Clock& clock_;
    AutoPlayEvents events_;
    // The worker's: the period's half, given at start.
    int cycleHalfPeriod_ = 500;
    mutable std::mutex errorMutex_;
    std::string error_;
    std::atomic<bool> workerFinished_{true};
    std::thread worker_;
    // Workers that did not end in time; joined when the player goes, by which time the stop
    // request has long ended them.
    std::vector<std::thread> abandoned_;
};

} // namespace tabrovo
