#pragma once

#include <string>

namespace tabrovo {

// Where the program stands with a desktop that shows its screen, or lets it press, only with
// the user's leave (the desktop portal on Wayland).
enum class ScreenAccessState {
    Asking,  // the program is about to ask, or the desktop is asking the user
    Granted, // frames arrive (or presses go through)
    Refused, // the user said no
    Revoked, // the user or the desktop ended the sharing later
    Failed,  // the desktop could not share its screen (or take presses)
};

// The state in one lower-case word, for logs and tools ("granted").
inline const char* StateName(ScreenAccessState state) {
    switch (state) {
    case ScreenAccessState::Asking:
        return "asking";
    case ScreenAccessState::Granted:
        return "granted";
    case ScreenAccessState::Refused:
        return "refused";
    case ScreenAccessState::Revoked:
        return "revoked";
    case ScreenAccessState::Failed:
        return "failed";
    }
    return "unknown";
}

// The user's leave to see the screen and to press on it, for the status line and the
// commands that ask again.
class ScreenAccess {
public:
    virtual ~ScreenAccess() = default;

    virtual ScreenAccessState AccessState() const = 0;
    // Asks the desktop for its screen: the first time, once the program's window is there
    // to be seen beside the question, and again after a refusal or a revocation; nothing
    // while a question is open or the screen is shared.
    virtual void Ask() = 0;

    // The leave to move the pointer and press keys, which such a desktop gives apart from the
    // screen and only when the program first wants to play. Granted where the desktop asks
    // nothing for it.
    virtual ScreenAccessState ControlState() const { return ScreenAccessState::Granted; }
    // Asks for that leave; nothing while a question is open or the leave is given.
    virtual void AskControl() {}
    // Where the state is Failed for a reason the user can mend: a few words for the status
    // line, and what to do, for the log and the diagnosis. Empty otherwise.
    virtual std::string FailureStatus() const { return {}; }
    virtual std::string FailureRemedy() const { return {}; }
};

} // namespace tabrovo
