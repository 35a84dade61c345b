#include "image/PixelMatch.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Rows of pixels near a colour and far from it, in every channel, with the unused top byte
// set at random: what MatchRun marks, and what NextMatchingPixel finds first, is what
// ChannelsMatch says of each pixel, for tolerances at and beyond the ends of a channel.
TEST(PixelMatchTest, RowsAnswerAsChannelsMatchDoesPixelByPixel) {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> near(-30, 30);
    for (int round = 0; round < 400; ++round) {
        const auto wanted = static_cast<std::uint32_t>(byte(random) | (byte(random) << 8) |
                                                       (byte(random) << 16) | (byte(random) << 24));
        const int tolerance = std::array{0, 1, 24, 25, 26, 254, 255, 256, -1}[round % 9];
        // Lengths below, at and past a multiple of sixteen.
        const int count = round % 53;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
        for (std::uint32_t& pixel : pixels) {
            std::uint32_t value = static_cast<std::uint32_t>(byte(random)) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const int channel = static_cast<int>((wanted >> shift) & 0xFF);
                const int c = byte(random) % 4 == 0 ? byte(random)
                                                    : std::clamp(channel + near(random), 0, 255);
                value |= static_cast<std::uint32_t>(c) << shift;
            }
            pixel = value;
        }
        std::vector<std::uint8_t> marks(static_cast<std::size_t>(count), 7);
        const int marked = MatchRun(pixels.data(), count, wanted, tolerance, marks.data());
        int expected = 0;
        for (int i = 0; i < count; ++i) {
            const bool match = tolerance >= 0 && ChannelsMatch(pixels[i], wanted, tolerance);
            ASSERT_EQ(marks[i], match ? 1 : 0) << "round " << round << ", pixel " << i;
            expected += match ? 1 : 0;
        }
        EXPECT_EQ(marked, expected) << "round " << round;
        for (int from = 0; from <= count; from += 1 + round % 5) {
            int first = from;
            while (first < count && marks[first] == 0) {
                ++first;
            }
            EXPECT_EQ(NextMatchingPixel(pixels.data(), from, count, wanted, tolerance), first)
                << "round " << round << ", from " << from;
            EXPECT_EQ(NextMatch(marks.data(), from, count), first);
        }
    }
}

} // namespace
} // namespace tabrovo
