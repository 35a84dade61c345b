#include "config/CConfig.h"

#include "base/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrovo {
namespace {

constexpr std::size_t kMaxValueChars = 32766;
constexpr std::size_t kSectionBufferBytes = 32767;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of the file a write starts from. False when the file is there but cannot be
// read: a new file made from nothing would lose every key of the old one.
bool ReadLinesToRewrite(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        const int openError = errno;
        std::error_code missing;
        if (std::filesystem::exists(path, missing) || missing) {
            LogError("settings not written to ", path,
                     ": it cannot be read: ", std::strerror(openError));
            return false;
        }
        return true;
    }
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return true;
}

// The section name of a header line "[name]", or nothing.
bool SectionName(const std::string& line, std::string& name) {
    const std::string text = Trim(line);
    if (text.size() < 2 || text.front() != '[') {
        return false;
    }
    const auto close = text.find(']');
    if (close == std::string::npos) {
        return false;
    }
    name = Trim(text.substr(1, close - 1));
    return true;
}

bool IsComment(const std::string& line) {
    const std::string text = Trim(line);
    return text.empty() || text.front() == ';' || text.front() == '#';
}

// The lines of a section: from the line after its header to the next header.
struct SectionSpan {
    bool found = false;
    std::size_t header = 0;
    std::size_t end = 0;
};

SectionSpan FindSection(const std::vector<std::string>& lines, const std::string& section) {
    SectionSpan span;
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i], name)) {
            continue;
        }
        if (span.found) {
            span.end = i;
            return span;
        }
        if (SameName(name, Trim(section))) {
            span = {true, i, lines.size()};
        }
    }
    return span;
}

// The index of the key's line within the section, or lines.size().
std::size_t FindKey(const std::vector<std::string>& lines, const SectionSpan& span,
                    const std::string& key) {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        const auto equals = lines[i].find('=');
        if (!IsComment(lines[i]) && equals != std::string::npos &&
            SameName(Trim(lines[i].substr(0, equals)), Trim(key))) {
            return i;
        }
    }
    return lines.size();
}

// The right to rewrite one settings file, held from the read that a change starts from to
// the rename that publishes it, so that two writers never start from the same old text, where
// the one to finish last would undo the other's key. Two Tabrovo processes may share one settings
// file (two sessions of one user, a portable copy started twice): the lock makes that safe, because
// every writer, in this process or another, waits for it.
//
// The lock is flock() on a file beside the settings, "<path>.lock", which stays there: a lock
// file removed after use would let a late writer lock a file that a newer one replaced. Within
// one process a mutex per lock file (found by device and inode, so two spellings of one path
// share it) serialises the threads as well, because where flock() is carried out by POSIX
// record locks (NFS) two descriptors of one process do not exclude each other.
class SettingsLock {
public:
    explicit SettingsLock(const std::string& path) : lockPath_(path + ".lock") {
        descriptor_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // A lock file another user made (the program once run with sudo in its own folder)
        // opens for reading only, which is enough for flock().
        if (descriptor_ < 0 && errno == EACCES) {
            descriptor_ = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (descriptor_ < 0) {
            LogError("settings not written to ", path, ": cannot open its lock ", lockPath_, ": ",
                     std::strerror(errno));
            return;
        }
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0) {
            LogError("settings not written to ", path, ": cannot inspect its lock ", lockPath_,
                     ": ", std::strerror(errno));
            return;
        }
        threadLock_ = std::unique_lock(ThreadMutex(status.st_dev, status.st_ino));
        int result = 0;
        do {
            result = ::flock(descriptor_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        // A file system without locks (ENOLCK, EOPNOTSUPP) would otherwise keep every setting
        // from being saved; the write goes on under the threads' lock alone, and only another
        // process writing the same file at the same moment could then undo a key.
        if (result != 0) {
            LogWarning("settings file ", path, " written without its lock ", lockPath_, ": ",
                       std::strerror(errno), "; another Tabrovo sharing it may undo this change");
        }
        held_ = true;
    }
    ~SettingsLock() {
        // Closing the descriptor releases the flock() before the threads' mutex goes.
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool Held() const { return held_; }

private:
    static std::mutex& ThreadMutex(dev_t device, ino_t inode) {
        static std::mutex tableMutex;
        static std::map<std::pair<dev_t, ino_t>, std::mutex> mutexes;
        const std::lock_guard guard(tableMutex);
        return mutexes[{device, inode}];
    }

    std::string lockPath_;
    int descriptor_ = -1;
    bool held_ = false;
    std::unique_lock<std::mutex> threadLock_;
};

} // namespace

CConfig::CConfig() : path_(IniPath()) {}

CConfig::CConfig(std::string path) : path_(std::move(path)) {}

std::string CConfig::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    const auto lines = ReadLines(path_);
    const SectionSpan span = FindSection(lines, section);
    if (!span.found) {
        return defaultValue;
    }
    const std::size_t at = FindKey(lines, span, key);
    if (at == lines.size()) {
        return defaultValue;
    }
    std::string value = Trim(lines[at].substr(lines[at].find('=') + 1));
    if (value.size() > kMaxValueChars) {
        value.resize(kMaxValueChars);
    }
    return value;
}

int CConfig::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
    // A key that is not there at all reads as the default; one whose value is not a number
    // reads as 0, from its leading digits after an optional sign.
    const std::string missing = "\x01";
    const std::string text = GetString(section, key, missing);
    if (text == missing) {
        return defaultValue;
    }
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = std::min(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX) + 1);
        ++at;
    }
    value = negative ? -value : std::min(value, static_cast<long long>(INT_MAX));
    return static_cast<int>(value);
}

void CConfig::WriteInt(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

bool CConfig::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    return WriteStrings(section, {{key, value}});
}

bool CConfig::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    // The file is read again under the lock, so the change applies to what the last writer
    // left, whoever it was.
    const SettingsLock lock(path_);
    if (!lock.Held()) {
        return false;
    }
    std::vector<std::string> lines;
    if (!ReadLinesToRewrite(path_, lines)) {
        return false;
    }
    for (const auto& [key, value] : entries) {
        const std::string entry = Trim(key) + "=" + value;
        SectionSpan span = FindSection(lines, section);
        if (!span.found) {
            if (!lines.empty() && !Trim(lines.back()).empty()) {
                lines.emplace_back();
            }
            std::string header(1, '[');
            header += Trim(section);
            header += ']';
            lines.push_back(std::move(header));
            lines.push_back(entry);
        } else if (const std::size_t at = FindKey(lines, span, key); at != lines.size()) {
            lines[at] = entry;
        } else {
            // After the section's last non-blank line, so that blank lines keep separating it
            // from the next section.
            std::size_t insert = span.end;
            while (insert > span.header + 1 && Trim(lines[insert - 1]).empty()) {
                --insert;
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
        }
    }

    // The new text goes to a file beside the old one, reaches the disk, and then replaces
    // the old file in one step: whenever the program stops, the file is the old or the new
    // one, never a mixture or a stub.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The lock makes this process the only writer of the file now and other processes have
    // other ids, so the name is this write's own.
    const std::string temporary = path_ + ".new-" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogError("settings not written to ", path_, ": ", std::strerror(errno));
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(fd, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) {
            continue;
        }
        if (now <= 0) {
            break;
        }
        written += static_cast<std::size_t>(now);
    }
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!complete) {
        LogError("settings not written to ", path_, ": ", std::strerror(writeError));
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
        LogError("settings not written to ", path_, ": ", std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int CConfig::ReadSection(const std::string& section, std::vector<std::string>& keys,
                         std::vector<std::string>& values) const {
    keys.clear();
    values.clear();
    const auto lines = ReadLines(path_);
    const SectionSpan span = FindSection(lines, section);
    if (!span.found) {
        return 0;
    }
    // The section comes as one buffer of at most 32,767 bytes: the lines that fit.
    std::size_t used = 1;
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (IsComment(lines[i])) {
            continue;
        }
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        used += line.size() + 1;
        if (used > kSectionBufferBytes) {
            break;
        }
        const auto equals = line.find('=');
        keys.push_back(equals == std::string::npos ? line : line.substr(0, equals));
        values.push_back(equals == std::string::npos ? std::string() : line.substr(equals + 1));
    }
    return static_cast<int>(keys.size());
}

std::string GetProgramDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path(error).string();
    }
    return executable.parent_path().string();
}

std::string IniPath() {
    const std::string directory = GetProgramDirectory();
    if (access(directory.c_str(), W_OK) == 0) {
        return directory + "/Kessaly.ini";
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg != nullptr && *xdg != '\0' ? std::filesystem::path(xdg)
                                 : home != nullptr ? std::filesystem::path(home) / ".config"
                                                   : std::filesystem::path("/tmp");
    const std::filesystem::path folder = base / "tabrovo";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / "Kessaly.ini").string();
}

std::string ResolvePath(const std::string& base, const std::string& path) {
    const bool drive =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (drive || (!path.empty() && path.front() == '/')) {
        return path;
    }
    const bool windowsBase =
        base.find('\\') != std::string::npos ||
        (base.size() >= 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0])));
    const char separator = windowsBase ? '\\' : '/';
    std::string normalised = base;
    if (windowsBase) {
        std::replace(normalised.begin(), normalised.end(), '/', '\\');
    }
    normalised += separator;
    const std::string pair(2, separator);
    for (auto at = normalised.find(pair); at != std::string::npos; at = normalised.find(pair)) {
        normalised.erase(at, 1);
    }
    return normalised + path;
}

} // namespace tabrovo
