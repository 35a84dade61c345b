#include "autoplay/AutoPlayWatch.h"

#include "screen/Mouse.h"

#include <cstdio>

namespace tabrovo {

std::string_view ReasonText(StopReason reason) {
    switch (reason) {
    case StopReason::User:
        return "Stop pressed";
    case StopReason::GameEnded:
        return "the game ended and \"Always play again\" is off";
    case StopReason::GameGone:
        return "the game window is gone, hidden or minimised";
    case StopReason::MouseHeld:
        return "the mouse button was held still";
    case StopReason::TimeLimit:
        return "the play-time limit was reached";
    case StopReason::WorkerFailed:
        return "an error";
    case StopReason::WindowPressed:
        return "a press on the program's window";
    }
    return "unknown";
}

std::optional<std::int64_t> PlayTimeLimitSeconds(int playTime) {
    static constexpr int kHours[] = {0, 1, 2, 4, 8, 16, 24};
    if (playTime <= 0 || playTime > 6) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(kHours[playTime]) * 3600;
}

std::string FormatClock(std::int64_t elapsedSeconds) {
    const std::int64_t ofDay = ((elapsedSeconds % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

bool MouseHoldWatch::HeldLongEnough(std::uint64_t nowMs, bool buttonHeld,
                                    std::optional<Point> pointer) {
    if (!lastMoveMs_ || !buttonHeld) {
        lastMoveMs_ = nowMs;
        if (!buttonHeld) {
            return false;
        }
    }
    const Point place = pointer.value_or(lastPointer_);
    if (PointDistance(place.x, place.y, lastPointer_.x, lastPointer_.y) > kHoldRadius) {
        lastPointer_ = place;
        lastMoveMs_ = nowMs;
    }
    return nowMs - *lastMoveMs_ >= kHoldStopMs;
}

AutoPlaySupervisor::Verdict AutoPlaySupervisor::Look(const std::vector<AutoPlayEvent>& events,
                                                     const SupervisorLook& look) {
    Verdict verdict;
    for (const AutoPlayEvent& event : events) {
        switch (event.kind) {
        case AutoPlayEvent::Kind::Failed:
            verdict.stop = StopReason::WorkerFailed;
            return verdict;
        case AutoPlayEvent::Kind::GameEnded:
            if (!look.alwaysPlayAgain) {
                verdict.stop = StopReason::GameEnded;
                return verdict;
            }
            break;
        case AutoPlayEvent::Kind::Cycled:
            verdict.progressed = true;
            break;
        }
    }
    // The desktop is looked at after the worker's cycles only: between them nothing changed
    // that the worker would act on.
    if (!verdict.progressed) {
        return verdict;
    }
    if (!look.gameShowing) {
        verdict.stop = StopReason::GameGone;
    } else if (hold_.HeldLongEnough(look.nowMs, look.buttonHeld, look.pointer)) {
        verdict.stop = StopReason::MouseHeld;
    }
    return verdict;
}

} // namespace tabrovo
