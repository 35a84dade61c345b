#pragma once

#include "autoplay/AutoPlayer.h"
#include "image/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

// Why auto-play ended, as the log tells it.
enum class StopReason {
    User,
    GameEnded,
    GameGone,
    MouseHeld,
    TimeLimit,
    WorkerFailed,
    WindowPressed
};
std::string_view ReasonText(StopReason reason);

// The play-time limit of the PlayTime choice in seconds; nothing for no limit.
std::optional<std::int64_t> PlayTimeLimitSeconds(int playTime);

// Elapsed seconds as a time of day, "%H:%M:%S"; the hours start again after a full day.
std::string FormatClock(std::int64_t elapsedSeconds);

// The user's hold of the mouse during auto-play: a button held down with the pointer still
// (within 15 pixels) for three seconds asks auto-play to stop. It watches the whole run: the
// pointer's last place and when it last moved carry over from one hold to the next.
class MouseHoldWatch {
public:
    static constexpr float kHoldRadius = 15.0F;
    static constexpr std::uint64_t kHoldStopMs = 3000;

    // One look at `nowMs`: `pointer` while the user holds a button (the last place when the
    // desktop does not tell where it is), nothing while no button is held. True once the
    // hold has lasted long enough to stop.
    bool HeldLongEnough(std::uint64_t nowMs, bool buttonHeld, std::optional<Point> pointer);

private:
    Point lastPointer_{0, 0};
    std::optional<std::uint64_t> lastMoveMs_;
};

// What the window sees at a supervisor's look, beside auto-play's events.
struct SupervisorLook {
    std::uint64_t nowMs = 0;
    // The option "Always play again".
    bool alwaysPlayAgain = true;
    // The game's window is there, shown and not minimised, and the desktop shares its screen.
    bool gameShowing = true;
    // The user holds a mouse button, with the pointer there (where the desktop tells it).
    bool buttonHeld = false;
    std::optional<Point> pointer;
};

// Whether auto-play goes on, from what its worker told since the last look and what the window
// sees: a failure ends it, so does a game ended without "Always play again". After a cycle, a
// game window gone ends it, and so does the user's button held still long enough.
class AutoPlaySupervisor {
public:
    struct Verdict {
        // Why auto-play must stop; none to play on.
        std::optional<StopReason> stop;
        // A cycle was done since the last look: the view has something new to show.
        bool progressed = false;
    };

    Verdict Look(const std::vector<AutoPlayEvent>& events, const SupervisorLook& look);

private:
    MouseHoldWatch hold_;
};

} // namespace tabrovo
