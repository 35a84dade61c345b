#include "app/CommandLine.h"

#include <optional>

namespace tabrovo {

namespace {

// An option with a value, given as "--name VALUE" or "--name=VALUE": the value, or nothing
// when the argument is not this option. A missing value is said in `error`.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& name, const std::string& what,
                                       std::string& error) {
    const std::string& argument = arguments[i];
    if (argument.rfind(name + "=", 0) == 0) {
        return argument.substr(name.size() + 1);
    }
    if (argument != name) {
        return std::nullopt;
    }
    if (i + 1 == arguments.size()) {
        error = "option '" + name + "' needs a value: " + what;
        return std::string();
    }
    return arguments[++i];
}

// Whether the text is a calendar date written YYYY-MM-DD.
bool IsDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--diagnose") {
            line.diagnose = true;
        } else if (const auto image =
                       OptionValue(arguments, i, "--image", "a PNG file", line.error)) {
            line.image = *image;
            if (line.error.empty() && line.image.empty()) {
                line.error = "--image needs a file name";
            }
        } else if (const auto output =
                       OptionValue(arguments, i, "--output", "a folder", line.error)) {
            line.output = *output;
            if (line.error.empty() && line.output.empty()) {
                line.error = "--output needs a folder name";
            }
        } else if (argument == "--history") {
            line.history = true;
        } else if (const auto since =
                       OptionValue(arguments, i, "--since", "a date, YYYY-MM-DD", line.error)) {
            line.since = *since;
            if (line.error.empty() && !IsDate(line.since)) {
                line.error = "--since takes a date as YYYY-MM-DD, not '" + line.since + "'";
            }
        } else if (const auto csv = OptionValue(arguments, i, "--csv", "a file", line.error)) {
            line.csv = *csv;
            if (line.error.empty() && line.csv.empty()) {
                line.error = "--csv needs a file name";
            }
        } else if (argument == "-h" || argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--verbose") {
            line.verbose = true;
        } else if (argument == "--platform" || argument.rfind("--platform=", 0) == 0) {
            const bool joined = argument.size() > 10;
            if (!joined && i + 1 == arguments.size()) {
                line.error = "option '--platform' needs a value: x11 or wayland";
                break;
            }
            line.platform = joined ? argument.substr(11) : arguments[++i];
            if (line.platform != "x11" && line.platform != "wayland") {
                line.error = "--platform takes x11 or wayland, not '" + line.platform + "'";
            }
        } else if (argument.rfind('-', 0) == 0) {
            line.error = "unknown option '" + argument + "'";
        } else {
            line.error = "unexpected argument '" + argument + "'";
        }
    }
    if (line.error.empty() && !line.diagnose && (!line.image.empty() || !line.output.empty())) {
        line.error =
            std::string(line.image.empty() ? "--output" : "--image") + " goes with --diagnose";
    }
    if (line.error.empty() && !line.history && (!line.since.empty() || !line.csv.empty())) {
        line.error = std::string(line.since.empty() ? "--csv" : "--since") + " goes with --history";
    }
    if (line.error.empty() && line.history && line.diagnose) {
        line.error = "--history and --diagnose cannot be asked at once";
    }
    return line;
}

std::string UsageText() {
    return "Usage: tabrovo [OPTION]...\n"
           "Reads the Kessaly blackjack table from the screen, beside the browser that shows\n"
           "it, and shows the best play or makes it.\n"
           "\n"
           "      --platform=x11|wayland  work on this kind of desktop instead of the\n"
           "                              session's own\n"
           "      --diagnose              read the game once, with no window, and print what\n"
           "                              was found and why; the first line is\n"
           "                              'game: found at X,Y' or 'game: not found'\n"
           "      --image=FILE.png        with --diagnose: read this screenshot as the screen\n"
           "      --output=DIR            with --diagnose: also write a report to DIR (the\n"
           "                              screen's picture, plain and marked, the findings,\n"
           "                              the options and the end of the log)\n"
           "      --history               print the summary of the history (sessions, games,\n"
           "                              tokens, rounds, the user's accuracy and what the\n"
           "                              user's mistakes cost) and exit\n"
           "      --since=YYYY-MM-DD      with --history: count from that day on\n"
           "      --csv=FILE              with --history: also write the rounds to FILE as CSV\n"
           "      --verbose               copy the log to standard error as well\n"
           "  -h, --help                  display this help and exit\n"
           "      --version               output version information and exit\n"
           "\n"
           "Exit status:\n"
           " 0  when the window was closed (--diagnose: the game was found; --history: the\n"
           "    summary was printed),\n"
           " 1  when there is no desktop to work on (--diagnose: the game was not found;\n"
           "    --history: the history or the CSV file could not be read or written),\n"
           " 2  when the command line is wrong, or the --image file cannot be read.\n"
           "\n"
           "The options are kept in Kessaly.ini beside the program, or in\n"
           "~/.config/tabrovo/Kessaly.ini; the log in ~/.local/state/tabrovo/tabrovo.log;\n"
           "the history in ~/.local/share/tabrovo/history.sqlite.\n"
           "Full instructions: Help > Instructions in the program, or 'man tabrovo'.\n";
}

std::string VersionText(const std::string& version) {
    return "tabrovo " + version +
           "\n"
           "Copyright (C) 2026 the makers of Tabrovo.\n";
}

} // namespace tabrovo
