#include "app/DesktopLeave.h"

#include "base/Log.h"

namespace tabrovo {

void DesktopLeave::AskForScreenOnce() {
    if (access_ != nullptr && !screenAsked_) {
        screenAsked_ = true;
        access_->Ask();
    }
}

void DesktopLeave::AskForScreenAgain() {
    if (access_ != nullptr) {
        LogInfo("the user asks to see the screen again");
        screenAsked_ = true;
        access_->Ask();
    }
}

bool DesktopLeave::ScreenShared() const {
    return access_ == nullptr || access_->AccessState() == ScreenAccessState::Granted;
}

QString DesktopLeave::StatusText() {
    QString text;
    if (access_ == nullptr) {
        return text;
    }
    if (pendingCommand_ && access_->ControlState() == ScreenAccessState::Asking) {
        text = QStringLiteral("Asking to use the mouse and keyboard");
    } else {
        switch (access_->AccessState()) {
        case ScreenAccessState::Granted:
            break;
        case ScreenAccessState::Asking:
            text = QStringLiteral("Asking to see the screen");
            break;
        case ScreenAccessState::Refused:
            text = QStringLiteral("Screen sharing refused");
            break;
        case ScreenAccessState::Revoked:
            text = QStringLiteral("Screen sharing ended");
            break;
        case ScreenAccessState::Failed: {
            const std::string reason = access_->FailureStatus();
            text = reason.empty() ? QStringLiteral("Screen sharing failed")
                                  : QString::fromStdString(reason);
            break;
        }
        }
    }
    // The desktop's answer stands in the status line in place of the board's status; it goes
    // into the log as the board's own changes do.
    if (text != shownStatus_) {
        shownStatus_ = text;
        if (!text.isEmpty()) {
            LogInfo("status: ", text.toStdString());
        }
    }
    return text;
}

bool DesktopLeave::WaitForControl(int command, std::string_view what) {
    if (access_ == nullptr || access_->ControlState() == ScreenAccessState::Granted) {
        return false;
    }
    LogInfo("the desktop is asked for its mouse and keyboard before ", what);
    pendingCommand_ = command;
    access_->AskControl();
    return true;
}

DesktopLeave::Outcome DesktopLeave::TakeAnsweredCommand(bool haveGame) {
    Outcome outcome;
    if (!pendingCommand_) {
        return outcome;
    }
    switch (access_->ControlState()) {
    case ScreenAccessState::Asking:
        return outcome;
    case ScreenAccessState::Granted:
        // The screen's stream is the new session's now; the command waits for the game in it.
        if (haveGame) {
            outcome.run = pendingCommand_;
            pendingCommand_.reset();
        }
        return outcome;
    case ScreenAccessState::Refused:
    case ScreenAccessState::Revoked:
        outcome.refusal = QStringLiteral("Mouse and keyboard not allowed");
        break;
    case ScreenAccessState::Failed:
        outcome.refusal = QStringLiteral("Mouse and keyboard not available");
        break;
    }
    pendingCommand_.reset();
    return outcome;
}

} // namespace tabrovo
