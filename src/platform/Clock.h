#pragma once

#include <cstdint>

namespace tabrovo {

// Milliseconds, as the program's timing counts them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t TickMs() const = 0;
    virtual void SleepMs(int milliseconds) = 0;
};

} // namespace tabrovo
