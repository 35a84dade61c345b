#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tabrovo::test {

// How a run of a program ended: its exit status (-1 when it did not exit) and its output.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text as one word of a shell command line, whatever it holds.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs `program` with `arguments` as a user runs it from a terminal without a display: the
// session's DISPLAY and WAYLAND_DISPLAY unset, the `environment` (NAME=value) set, and its
// output kept in files of `folder`.
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& environment,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY";
    for (const std::string& variable : environment) {
        command += ' ' + Quoted(variable);
    }
    command += ' ' + Quoted(program);
    for (const std::string& argument : arguments) {
        command += ' ' + Quoted(argument);
    }
    command += " >" + Quoted((folder / "out").string()) + " 2>" + Quoted((folder / "err").string());
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(folder / "out"),
            ReadAll(folder / "err")};
}

} // namespace tabrovo::test
