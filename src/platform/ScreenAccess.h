#pragma once

namespace tabrovo {

// Where the program stands with a desktop that shows its screen only with the user's leave
// (the desktop portal on Wayland).
enum class ScreenAccessState {
    Asking,  // the program is about to ask, or the desktop is asking the user
    Granted, // frames arrive
    Refused, // the user said no
    Revoked, // the user or the desktop ended the sharing later
    Failed,  // the desktop could not share its screen
};

// The user's leave to see the screen, for the status line and the command that asks again.
class ScreenAccess {
public:
    virtual ~ScreenAccess() = default;

    virtual ScreenAccessState AccessState() const = 0;
    // Asks the desktop for its screen: the first time, once the program's window is there
    // to be seen beside the question, and again after a refusal or a revocation; nothing
    // while a question is open or the screen is shared.
    virtual void Ask() = 0;
};

} // namespace tabrovo
