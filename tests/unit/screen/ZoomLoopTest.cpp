#include "screen/ZoomLoop.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// A screen's stream may bring a step's picture late: after the next key the page changes
// and settles still showing the step before's scale. The loop waits past such a picture for
// the next one, and so never sends one Control+minus too many; a step whose scale stays the
// same for as long as a step that took nothing is taken as drawn so.
TEST(ZoomLoopTest, APictureOfTheStepBeforeThatComesLateIsWaitedPast) {
    ZoomLoop loop;
    std::uint64_t now = 1000;
    const auto look = [&](std::uint64_t after, int scale, std::uint64_t digest) {
        now += after;
        return loop.Look({now, scale == 100, scale == 100 ? 0 : scale, digest, true});
    };
    EXPECT_EQ(look(0, 200, 1), ZoomKeys::Reset);
    // The page was at 100 % already: nothing new, and the first step out.
    EXPECT_EQ(look(ZoomLoop::kResetQuietMs + 100, 200, 1), ZoomKeys::Out);
    EXPECT_EQ(look(50, 180, 2), ZoomKeys::None);
    EXPECT_EQ(look(150, 180, 2), ZoomKeys::Out);
    // The stream's late picture of the 180 % step, settled: not the next step's.
    EXPECT_EQ(look(50, 180, 3), ZoomKeys::None);
    EXPECT_EQ(look(150, 180, 3), ZoomKeys::None);
    EXPECT_EQ(look(150, 180, 3), ZoomKeys::None);
    EXPECT_EQ(loop.Phase(), ZoomPhase::Settling);
    // The step's own picture comes.
    EXPECT_EQ(look(50, 160, 4), ZoomKeys::None);
    EXPECT_EQ(look(150, 160, 4), ZoomKeys::Out);
    ASSERT_EQ(loop.Steps().size(), 4u);
    EXPECT_EQ(loop.Steps()[2].scalePercent, 160);
    // A step that shows the same scale for as long as one that took nothing is drawn so.
    EXPECT_EQ(look(50, 160, 5), ZoomKeys::None);
    EXPECT_EQ(look(ZoomLoop::kNoChangeMs, 160, 5), ZoomKeys::Out);
    EXPECT_EQ(loop.Steps()[3].scalePercent, 160);
    // Read 1:1 at last.
    EXPECT_EQ(look(50, 100, 6), ZoomKeys::None);
    EXPECT_EQ(loop.Phase(), ZoomPhase::Idle);
}

} // namespace
} // namespace tabrovo
