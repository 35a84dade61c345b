/*
 * Answers the Clock interface from the standard library: ticks from the steady clock, wall time
 * from the system clock, both in whole milliseconds, and sleeps on the calling thread.
 */
#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace tabrovo {

// The machine's monotonic clock.
class SystemClock final : public Clock {
public:
    // The steady clock never runs backwards, but its epoch is unspecified, so only the difference
    // between two ticks means anything.
    std::uint64_t TickMs() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    // The system clock follows the machine's set time and can jump when that time is changed.
    std::uint64_t WallMs() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    }
    void SleepMs(int milliseconds) override {
        // A zero or negative request returns at once.
        if (milliseconds > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        }
    }
};

} // namespace tabrovo
