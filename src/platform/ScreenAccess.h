#pragma once

namespace tabrovo {

// Where the program stands with a desktop that shows its screen only with the user's leave
// (the desktop portal on Wayland).
enum class ScreenAccessState {
    Asking,  // the desktop is asking the user, or about to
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
    // Asks the desktop for its screen once more, after a refusal or a revocation; nothing
    // while it is asking or sharing.
    virtual void AskAgain() = 0;
};

} // namespace tabrovo
