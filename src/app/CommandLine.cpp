#include "app/CommandLine.h"

namespace tabrovo {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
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
    return line;
}

std::string UsageText() {
    return "Usage: tabrovo [OPTION]...\n"
           "Reads the Kessaly blackjack table from the screen, beside the browser that shows\n"
           "it, and shows the best play or makes it.\n"
           "\n"
           "      --platform=x11|wayland  work on this kind of desktop instead of the\n"
           "                              session's own\n"
           "      --verbose               copy the log to standard error as well\n"
           "  -h, --help                  display this help and exit\n"
           "      --version               output version information and exit\n"
           "\n"
           "Exit status:\n"
           " 0  when the window was closed,\n"
           " 1  when there is no desktop to work on,\n"
           " 2  when the command line is wrong.\n"
           "\n"
           "The options are kept in Kessaly.ini beside the program, or in\n"
           "~/.config/tabrovo/Kessaly.ini; the log in ~/.local/state/tabrovo/tabrovo.log.\n"
           "Full instructions: Help > Instructions in the program, or 'man tabrovo'.\n";
}

std::string VersionText(const std::string& version) {
    return "tabrovo " + version +
           "\n"
           "Copyright (C) 2026 the makers of Tabrovo.\n";
}

} // namespace tabrovo
