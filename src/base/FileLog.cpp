/*
 * Writes log lines to a file opened for appending and tracks the file's length in size_. Before a
 * line that would take a non-empty file past maxBytes_, the file is renamed to the same name plus
 * ".1" and a new file is started. Open sets up the file and its size. Rotate closes, renames and
 * then calls Open. Write formats the line, rotates when needed, appends and flushes, and can also
 * echo to standard error. An empty path leaves no file open, so Write only echoes.
 */
#include "base/FileLog.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace tabrovo {

namespace fs = std::filesystem;

FileLog::FileLog(fs::path path, LogEcho echo, std::uintmax_t maxBytes)
    : path_(std::move(path)), echo_(echo), maxBytes_(maxBytes) {
    Open();
}

void FileLog::Open() {
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    // Failure is not checked here; if the directory is missing, fopen fails just below and that
    // failure is the one reported.
    fs::create_directories(path_.parent_path(), error);
    // Append mode keeps the lines of earlier runs, so a restart continues the same file up to the
    // limit.
    file_.reset(std::fopen(path_.c_str(), "a"));
    if (!file_) {
        // The log cannot log its own failure; the terminal is all there is.
        std::fprintf(stderr, "tabrovo: the log %s cannot be written\n", path_.c_str());
        return;
    }
    // Starting from the file's real length lets a reopened log rotate on time; if the length can't
    // be read, size_ of 0 means the next line is appended without rotating.
    size_ = fs::file_size(path_, error);
    if (error) {
        size_ = 0;
    }
}

void FileLog::Rotate() {
    // The file is closed before it is renamed, and file_ is null until Open succeeds again.
    file_.reset();
    fs::path previous = path_;
    previous += ".1";
    std::error_code error;
    fs::rename(path_, previous, error);
    if (error) {
        std::fprintf(stderr, "tabrovo: the log %s cannot be rotated: %s\n", path_.c_str(),
                     error.message().c_str());
        // With the old file removed, Open starts an empty file instead of appending to the full
        // one.
        fs::remove(path_, error);
    }
    Open();
}

void FileLog::Write(LogLevel level, std::string_view message) {
    const std::string line = FormatLogLine(level, message);
    // The size_ > 0 test means a line longer than maxBytes_ still goes into an empty file rather
    // than rotating again; e.g. with maxBytes_ 100, size_ 90 and a 20-byte line, 110 > 100 rotates
    // first.
    if (file_ && size_ > 0 && size_ + line.size() > maxBytes_) {
        Rotate();
    }
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_.get());
        // Flushing after each line keeps everything written so far on disk if the process dies.
        std::fflush(file_.get());
        size_ += line.size();
    }
    if (echo_ == LogEcho::StandardError) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

fs::path DefaultLogPath() {
    fs::path base;
    // Only an absolute XDG_STATE_HOME is used; an empty or relative value falls back to HOME.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = fs::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return base / "tabrovo" / "tabrovo.log";
}

std::string FormatLogLine(LogLevel level, std::string_view message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the millisecond within the current second, e.g. 1234567 ms since the epoch
    // gives 567, printed as ".567".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[40];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line(stamp, length);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d ", static_cast<int>(millis));
    line += fraction;
    line += LevelName(level);
    line += ' ';
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and DEL are replaced; bytes from 0x80 up pass through, so UTF-8
        // text stays intact.
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    line += '\n';
    return line;
}

} // namespace tabrovo
