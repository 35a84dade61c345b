#include "ResampledReading.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Every recorded screen, resampled by each filter at every factor from 0.5 to 2, at three
// sub-pixel placements: where the reader says it read, it read what the picture shows 1:1;
// where it cannot tell, it says so. At the factors desktops scale by it reads nearly all. The
// table of what was read is printed.
TEST_F(ResampledReadingTest, WhatIsReadIsRightAndWhatCannotBeToldIsNotRead) {
    LoadScenes();
    ASSERT_GE(scenes_.size(), 20U);
    constexpr std::pair<double, double> kPhases[] = {{0.0, 0.0}, {0.5, 0.25}, {0.25, 0.75}};
    std::printf("factor  %-22s%-22s%-22s\n", "bilinear", "bicubic", "Lanczos");
    for (int percent = 50; percent <= 200; percent += 5) {
        std::printf("%4d %%  ", percent);
        for (const ResampleFilter filter : kFilters) {
            const Tally tally = ReadEveryScene(percent, filter, kPhases);
            std::printf("read %3d, not %3d     ", tally.read, tally.notRead);
            // Smaller than 1:1 nothing is read for sure; at the scales desktops offer, all but
            // the odd place that looks like something else there.
            if (percent < 100) {
                EXPECT_EQ(tally.read, 0) << "at " << percent << " %";
            } else if (percent >= 125) {
                EXPECT_GE(tally.read, (tally.read + tally.notRead) * 9 / 10)
                    << "at " << percent << " % (" << FilterName(filter) << ")";
            }
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace tabrovo
