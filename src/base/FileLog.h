#pragma once

#include "base/Log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tabrovo {

enum class LogEcho { Off, StandardError };

// The log as a file a user can send: one line an entry, "YYYY-MM-DD HH:MM:SS.mmm level
// message", local time. The file never grows much past `maxBytes`: the line that would take
// it past goes into a new file, and the full one is kept as "<name>.1", replacing the one
// before. Lines are flushed as they are written, so the file holds everything up to a crash.
class FileLog final : public LogSink {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1 << 20;

    FileLog(std::filesystem::path path, LogEcho echo, std::uintmax_t maxBytes = kDefaultMaxBytes);

    // Called under the log's lock, one line at a time.
    void Write(LogLevel level, std::string_view message) override;

    const std::filesystem::path& Path() const { return path_; }
    // Whether the file could be opened; without it lines go to the echo alone.
    bool IsOpen() const { return file_ != nullptr; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void Open();
    void Rotate();

    std::filesystem::path path_;
    LogEcho echo_;
    std::uintmax_t maxBytes_;
    std::uintmax_t size_ = 0;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// Where the log lives: $XDG_STATE_HOME/tabrovo/tabrovo.log, by default under
// ~/.local/state. Empty when neither that variable nor HOME is set.
std::filesystem::path DefaultLogPath();

// The line as written: control characters (a line break inside a window's class, say)
// become '?', so that an entry is always one line.
std::string FormatLogLine(LogLevel level, std::string_view message);

} // namespace tabrovo
