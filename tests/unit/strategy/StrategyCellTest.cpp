#include "strategy/StrategyCell.h"

#include "TestHands.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace test;

// Every hand's cell by the strategy's rules, named as the history stores it and read back to
// the same cell.
TEST(StrategyCellTest, AHandsCellIsNamedAndReadBack) {
    const struct {
        CardSet hand;
        int up;
        const char* name;
    } cases[] = {
        {Hand({10, 6}), K, "hard 16 v 10"},
        {Hand({A, 7}), 9, "soft A,7 v 9"},
        {Hand({A, 2, 4}), 5, "soft A,6 v 5"},
        // A soft 12 (two aces) is a pair; three cards of it are a hard row, not a soft one.
        {Hand({A, A}), A, "pair A,A v A"},
        {Hand({A, A, 9}), 6, "soft A,10 v 6"},
        {Hand({A, 6, 10}), 2, "hard 17 v 2"},
        {Hand({J, Q}), 6, "hard 20 v 6"},
        {Hand({K, K}), 6, "pair 10,10 v 6"},
        {Hand({8, 8}), 10, "pair 8,8 v 10"},
        {Hand({2, 3}), 4, "hard 5 v 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StrategyCell cell = CellOf(c.hand, Card{c.up, Suit::kClubs});
        EXPECT_EQ(CellName(cell), c.name);
        EXPECT_EQ(ParseCell(c.name), cell);
    }
}

TEST(StrategyCellTest, OtherTextIsNoCell) {
    for (const char* text : {"", "insurance 16 v A", "hard 16 v 1", "hard 16 v 12", "hard 16",
                             "pair 8,9 v 6", "soft 7 v 9", "hard x v 10", "hard 16 v 10 "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseCell(text).has_value());
    }
}

TEST(StrategyCellTest, RowsSortHardThenSoftThenPairsByValue) {
    const StrategyCell hard20{StrategyCell::Row::Hard, 20, 2};
    const StrategyCell softA2{StrategyCell::Row::Soft, 2, 2};
    const StrategyCell pair22{StrategyCell::Row::Pair, 2, 2};
    const StrategyCell pairAA{StrategyCell::Row::Pair, 11, 2};
    EXPECT_LT(RowOrder(hard20), RowOrder(softA2));
    EXPECT_LT(RowOrder(softA2), RowOrder(pair22));
    EXPECT_LT(RowOrder(pair22), RowOrder(pairAA));
    EXPECT_EQ(RowName(pairAA), "pair A,A");
}

} // namespace
} // namespace tabrovo
