#pragma once

#include <string>

namespace tabrovo {

// Why the program cannot work at start, for a user who started it from the desktop's menu
// and sees no terminal: what went wrong and what to install or do.
struct StartFailure {
    std::string what;
    std::string remedy;
};

// Whether a Wayland compositor takes connections on the session's socket (WAYLAND_DISPLAY).
bool WaylandDisplayAnswers();

// Shows the failure in a window on Qt's platform `qtPlatform` ("wayland" or "xcb", whose
// display the caller knows to answer), and waits until the user closes it.
void ShowStartFailure(int argc, char** argv, const char* qtPlatform, const StartFailure& failure,
                      const std::string& logPath);

} // namespace tabrovo
