#pragma once

#include <cstdint>

namespace tabrovo {

// Milliseconds, as the program's timing counts them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t TickMs() const = 0;
    // The wall clock, for spans the user measures in hours (the play-time limit): it moves
    // with the time of day, not with how long the machine slept. The tick by default.
    virtual std::uint64_t WallMs() const { return TickMs(); }
    virtual void SleepMs(int milliseconds) = 0;
};

} // namespace tabrovo
