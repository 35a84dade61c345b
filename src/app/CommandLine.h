#pragma once

#include <string>
#include <vector>

namespace tabrovo {

// What the program's command line asks for.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool verbose = false;
    // "x11", "wayland", or empty for the session's own desktop.
    std::string platform;
    // One reading with no window, its findings printed; from a saved screenshot when `image`
    // is set; the report also written to `output` when that is set.
    bool diagnose = false;
    std::string image;
    std::string output;
    // The summary of the history printed, counted from local midnight of `since`
    // (YYYY-MM-DD) when that is set; the rounds also written as CSV to `csv` when that is set.
    bool history = false;
    std::string since;
    std::string csv;
    // Why the command line cannot be followed, in one line; empty when it can.
    std::string error;
};

// Reads the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help and of --version.
std::string UsageText();
std::string VersionText(const std::string& version);

} // namespace tabrovo
