#pragma once

#include "base/Log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabrovo::test {

// Keeps every log line written while it is installed, for a test to read.
class RecordingLog final : public LogSink {
public:
    RecordingLog() : installed_(*this) {}

    void Write(LogLevel level, std::string_view message) override {
        const std::lock_guard guard(mutex_);
        lines_.emplace_back(level, std::string(message));
    }
    std::vector<std::pair<LogLevel, std::string>> Lines() const {
        const std::lock_guard guard(mutex_);
        return lines_;
    }
    // Whether a line of this level holds the fragment.
    bool Has(LogLevel level, std::string_view fragment) const {
        const std::lock_guard guard(mutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&](const auto& line) {
            return line.first == level && line.second.find(fragment) != std::string::npos;
        });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    ScopedLogSink installed_;
};

} // namespace tabrovo::test
