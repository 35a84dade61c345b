/*
 * Sends every log line through one process-wide sink pointer guarded by a single mutex.
 * ScopedLogSink swaps its sink in and restores the previous one under that mutex. LogMessage holds
 * the mutex for the whole write, so a sink cannot be replaced mid-line and lines from different
 * threads never interleave. With no sink installed, only warnings and errors reach standard error.
 */
#include "base/Log.h"

#include <cstdio>
#include <mutex>

namespace tabrovo {
namespace {

// The sink and the lock that keeps lines whole and a sink from going while it writes.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink* installedSink = nullptr;

} // namespace

ScopedLogSink::ScopedLogSink(LogSink& sink) {
    const std::lock_guard guard(SinkMutex());
    previous_ = installedSink;
    installedSink = &sink;
}

ScopedLogSink::~ScopedLogSink() {
    const std::lock_guard guard(SinkMutex());
    installedSink = previous_;
}

std::string_view LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to LogLevel.
    return "error";
}

void LogMessage(LogLevel level, std::string_view message) {
    const std::lock_guard guard(SinkMutex());
    if (installedSink != nullptr) {
        installedSink->Write(level, message);
        return;
    }
    if (level == LogLevel::Warning || level == LogLevel::Error) {
        std::fprintf(stderr, "tabrovo: %.*s: %.*s\n", static_cast<int>(LevelName(level).size()),
                     LevelName(level).data(), static_cast<int>(message.size()), message.data());
    }
}

} // namespace tabrovo
