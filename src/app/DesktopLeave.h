#pragma once

#include "platform/ScreenAccess.h"

#include <QString>
#include <optional>
#include <string_view>

namespace tabrovo {

// The user's leave, on a desktop that asks for it (Wayland's portal), to see the screen and
// to use the mouse and keyboard, as the main window follows it: when to ask, what the status
// line says meanwhile, and the command that waits for the mouse and keyboard. On a desktop
// that asks nothing (`access` null) the leave is always there and nothing is said.
class DesktopLeave {
public:
    explicit DesktopLeave(ScreenAccess* access) : access_(access) {}

    bool DesktopAsks() const { return access_ != nullptr; }
    // Asks for the screen the first time it is called; the question comes once the program's
    // window is there to be seen beside it.
    void AskForScreenOnce();
    // The user's command to ask again (after a refusal, or once the sharing ended).
    void AskForScreenAgain();
    // Whether the screen is shared now; always where the desktop asks nothing.
    bool ScreenShared() const;

    // What the status line says while the program may not see the screen, or waits for the
    // mouse and keyboard; empty while it may go on. A change is logged as a status.
    QString StatusText();

    // Where the desktop gives its mouse and keyboard only when asked: asks, keeps `command`
    // to run once they are given, and says true; false when the command may run now.
    bool WaitForControl(int command, std::string_view what);

    // What became of a command that waited for the mouse and keyboard.
    struct Outcome {
        // The command to run now.
        std::optional<int> run;
        // Why it will not run, for the status line.
        QString refusal;
    };
    // Once the desktop answered (and, given leave, once the game is seen again in the new
    // session's screen, `haveGame`): the waiting command's outcome; nothing while it waits.
    Outcome TakeAnsweredCommand(bool haveGame);

private:
    ScreenAccess* access_;
    bool screenAsked_ = false;
    std::optional<int> pendingCommand_;
    QString shownStatus_;
};

} // namespace tabrovo
