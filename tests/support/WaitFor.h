#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tabrovo::test {

// Polls `condition` every `step` until it holds or `timeout` has passed; whether it held.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                    std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

} // namespace tabrovo::test
