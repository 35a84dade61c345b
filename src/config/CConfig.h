#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabrovo {

// The program's settings file, "Kessaly.ini": sections in square brackets, key=value lines.
// Nothing is cached: every read sees the file as it is now and every write is on disk when
// the call returns, so short-lived objects per batch of calls are the way to use it.
// Sections and keys match without regard to case; a missing file, section or key reads as
// the caller's default. Writers of one file, in any thread of any process, take turns under
// a lock on "<path>.lock" and each applies its change to the file as the last one left it,
// so that no key is lost and a reader always finds a whole file.
class CConfig {
public:
    // The program's own settings file (see IniPath).
    CConfig();
    explicit CConfig(std::string path);
    virtual ~CConfig() = default;

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    void WriteInt(const std::string& section, const std::string& key, int value);
    // Replaces the value in place, keeping every other line as it was, or adds what is
    // missing. The file is replaced whole by a new one written beside it, so that a failed
    // write (a read-only file or folder, a full disk) leaves the old file untouched; false
    // then.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Several values of one section in one replacement of the file: all or none of them.
    bool WriteStrings(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& entries);
    // The section's lines in file order: the key before the first '=' and the rest as the
    // value (a line without '=' is all key). Returns the number of entries.
    int ReadSection(const std::string& section, std::vector<std::string>& keys,
                    std::vector<std::string>& values) const;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The folder of the running program, without a trailing separator.
std::string GetProgramDirectory();
// Where the settings file lives: beside the program when that folder is writable (a build or
// a portable copy), else in the user's configuration folder ($XDG_CONFIG_HOME/tabrovo, by
// default ~/.config/tabrovo), which is then created.
std::string IniPath();
// A full path for `path`: itself when it is absolute (a leading '/' or a drive letter),
// otherwise placed under `base`. Windows-style bases keep their backslashes.
std::string ResolvePath(const std::string& base, const std::string& path);

} // namespace tabrovo
