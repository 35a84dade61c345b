#pragma once

namespace tabrovo {

// The program: opens the desktop, runs the main window until it closes, and ends.
class CKessalyApp {
public:
    // Runs the whole program; the answer is the process's exit status.
    int Run(int argc, char** argv);
};

} // namespace tabrovo
