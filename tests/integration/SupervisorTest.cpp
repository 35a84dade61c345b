// Whether auto-play goes on: from its worker's events and what the window sees.

#include "autoplay/AutoPlayWatch.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using Kind = AutoPlayEvent::Kind;

TEST(AutoPlaySupervisorTest, StopsForItsReasonsAndOnlyForThem) {
    const AutoPlayEvent cycled{Kind::Cycled, {}};
    const AutoPlayEvent ended{Kind::GameEnded, {}};
    const AutoPlayEvent failed{Kind::Failed, "capture buffer exhausted"};
    SupervisorLook playing;
    SupervisorLook once = playing;
    once.alwaysPlayAgain = false;
    SupervisorLook gone = playing;
    gone.gameShowing = false;
    struct Case {
        const char* name;
        std::vector<AutoPlayEvent> events;
        SupervisorLook look;
        std::optional<StopReason> stop;
        bool progressed;
    } cases[] = {
        {"nothing told", {}, playing, std::nullopt, false},
        {"a cycle", {cycled}, playing, std::nullopt, true},
        {"a failure, whatever came before",
         {cycled, failed},
         playing,
         StopReason::WorkerFailed,
         true},
        {"a game ended, playing again", {ended, cycled}, playing, std::nullopt, true},
        {"a game ended, once", {ended}, once, StopReason::GameEnded, false},
        {"the game gone, after a cycle", {cycled}, gone, StopReason::GameGone, true},
        {"the game gone, but no cycle yet", {}, gone, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoPlaySupervisor supervisor;
        const auto verdict = supervisor.Look(c.events, c.look);
        EXPECT_EQ(verdict.stop, c.stop);
        EXPECT_EQ(verdict.progressed, c.progressed);
    }
}

TEST(AutoPlaySupervisorTest, AButtonHeldStillForThreeSecondsStopsAfterACycle) {
    AutoPlaySupervisor supervisor;
    const std::vector<AutoPlayEvent> cycled{{AutoPlayEvent::Kind::Cycled, {}}};
    SupervisorLook look;
    look.buttonHeld = true;
    look.pointer = Point{400, 300};
    for (const std::uint64_t at : {1000U, 2500U, 3900U}) {
        look.nowMs = at;
        EXPECT_FALSE(supervisor.Look(cycled, look).stop) << at;
    }
    // Moved: the three seconds start again.
    look.nowMs = 4100;
    look.pointer = Point{460, 300};
    EXPECT_FALSE(supervisor.Look(cycled, look).stop);
    look.nowMs = 7000;
    EXPECT_FALSE(supervisor.Look({}, look).stop) << "looked at after a cycle only";
    look.nowMs = 7200;
    EXPECT_EQ(supervisor.Look(cycled, look).stop, StopReason::MouseHeld);
}

} // namespace
} // namespace tabrovo
