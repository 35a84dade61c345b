#include "ResampledReading.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// The similarity pass over every recorded screen at 150 %, the scale laptops use most, by each
// filter: the same rule as the whole corpus (a reading made is right, and nearly all are made),
// small enough to run under the sanitizers too, which leave the corpus out.
TEST_F(ResampledReadingTest, EveryScreenAt150PercentIsReadRightByEveryFilter) {
    LoadScenes();
    ASSERT_GE(scenes_.size(), 20U);
    constexpr std::pair<double, double> kPhases[] = {{0.5, 0.25}};
    for (const ResampleFilter filter : kFilters) {
        const Tally tally = ReadEveryScene(150, filter, kPhases);
        EXPECT_GE(tally.read, (tally.read + tally.notRead) * 9 / 10) << FilterName(filter);
    }
}

} // namespace
} // namespace tabrovo
