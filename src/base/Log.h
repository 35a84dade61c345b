#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace tabrovo {

enum class LogLevel { Debug, Info, Warning, Error };

// Where the program's log lines go: a file, the terminal, or a test's memory. Lines come
// from every thread; the log hands a sink one line at a time.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

// Installs the sink that receives every line for as long as this object lives, and puts
// back the one it replaced when it goes. Without a sink, warnings and errors go to the
// standard error stream and the rest is dropped, so that nothing that fails goes unsaid.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink& sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink* previous_;
};

// One line of the log.
void LogMessage(LogLevel level, std::string_view message);

// The level's name as log lines show it: "debug", "info", "warning", "error".
std::string_view LevelName(LogLevel level);

// One line made of the parts as a stream would print them.
template <typename... Parts>
void Log(LogLevel level, const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    LogMessage(level, line.str());
}

template <typename... Parts>
void LogInfo(const Parts&... parts) {
    Log(LogLevel::Info, parts...);
}

template <typename... Parts>
void LogWarning(const Parts&... parts) {
    Log(LogLevel::Warning, parts...);
}

template <typename... Parts>
void LogError(const Parts&... parts) {
    Log(LogLevel::Error, parts...);
}

} // namespace tabrovo
