// The advice for a table read: a pure function of the reading, the count and the options.

#include "board/Advice.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

CardSet Hand(std::initializer_list<int> ranks) {
    CardSet hand;
    for (const int rank : ranks) {
        hand.Add(Card{rank, Suit::kSpades});
    }
    return hand;
}

TableReading Betting(int chipLevel) {
    TableReading table;
    table.screen = GameScreenKind::Table;
    table.anchorShown = table.tableRead = true;
    table.buttons.deal = true;
    table.chipLevel = chipLevel;
    return table;
}

TableReading Playing(CardSet player, int up, OfferedButtons buttons) {
    TableReading table;
    table.screen = GameScreenKind::Table;
    table.anchorShown = table.tableRead = true;
    table.player = std::move(player);
    table.dealer = Hand({up});
    table.dealer.Add(Card{Rank::kFaceDown, Suit::kUnknown});
    table.buttons = buttons;
    table.chipLevel = 1;
    return table;
}

TEST(AdviceTest, TheBetAndTheDealByTheOptionsAndTheCount) {
    struct Case {
        const char* name;
        int chipShown;
        int betValue;
        bool counting;
        int count;
        int randomBet;
        int chosen;
        std::vector<std::string> controls;
    } cases[] = {
        {"the chip selected", 1, 0, false, 0, 1, -1, {"deal"}},
        {"the 50 chip by the option", 1, 3, false, 0, 1, 2, {"chip50", "deal"}},
        {"the chip already shown", 3, 3, false, 0, 1, 2, {"deal"}},
        {"at random, the chip drawn", 1, 6, false, 0, 4, 3, {"chip100", "deal"}},
        {"by the count, over the option", 1, 3, true, 7, 1, 2, {"chip50", "deal"}},
        {"by a low count", 1, 3, true, 1, 1, 0, {"deal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaySettings settings;
        settings.betValueChoice = c.betValue;
        settings.strategy.cardCount = c.counting;
        const RoundState round{false, c.randomBet};
        const Advice advice = Advise(Betting(c.chipShown), c.count, settings, round);
        EXPECT_EQ(advice.chosenBetLevel, c.chosen);
        EXPECT_EQ(advice.controls, c.controls);
        EXPECT_EQ(advice.moves.size(), c.controls.size());
        EXPECT_FALSE(advice.play);
        // Pure: the same table, count and options give the same advice.
        EXPECT_EQ(Advise(Betting(c.chipShown), c.count, settings, round), advice);
    }
}

TEST(AdviceTest, ThePlayIsMadeWithTheButtonsTheTableOffers) {
    const OfferedButtons all{false, true, true, true, true};
    const OfferedButtons noSplit{false, true, true, true, false};
    const OfferedButtons noHit{false, false, true, false, false};
    struct Case {
        const char* name;
        TableReading table;
        bool splitMade;
        Play play;
        std::vector<std::string> controls;
    } cases[] = {
        {"a pair of eights splits", Playing(Hand({8, 8}), 10, all), false, Play::Split, {"split"}},
        {"after a split, by its totals", Playing(Hand({8, 8}), 10, all), true, Play::Hit, {"hit"}},
        {"Split not offered", Playing(Hand({8, 8}), 10, noSplit), false, Play::Hit, {"hit"}},
        {"eleven doubles", Playing(Hand({6, 5}), 6, all), false, Play::DoubleDown, {"double"}},
        {"a hit without its button presses nothing",
         Playing(Hand({10, 2}), 10, noHit),
         false,
         Play::Hit,
         {}},
        {"seventeen stands", Playing(Hand({10, 7}), 10, all), false, Play::Stand, {"stand"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Advice advice =
            Advise(c.table, 0, PlaySettings{}, RoundState{c.splitMade, 1}, Explain::Yes);
        ASSERT_TRUE(advice.play);
        EXPECT_EQ(*advice.play, c.play);
        EXPECT_EQ(advice.controls, c.controls);
        EXPECT_EQ(advice.chosenBetLevel, -1);
        EXPECT_FALSE(advice.decision.row.empty());
        // Unasked, the advice is the same but for its reasons.
        const Advice plain = Advise(c.table, 0, PlaySettings{}, RoundState{c.splitMade, 1});
        EXPECT_EQ(plain.controls, advice.controls);
        EXPECT_EQ(plain.play, advice.play);
        EXPECT_TRUE(plain.decision.row.empty());
    }
    // A table that waits for nothing (cards moving) is advised nothing.
    EXPECT_EQ(Advise(Playing(Hand({10, 7}), 10, {}), 0, PlaySettings{}, RoundState{}), Advice{});
}

TEST(AdviceTest, RandomBetsAreDrawnOnlyForADealThatUsesThem) {
    PlaySettings random;
    random.betValueChoice = 6;
    EXPECT_TRUE(UsesRandomBet(Betting(1), random));
    EXPECT_FALSE(UsesRandomBet(Betting(1), PlaySettings{}));
    PlaySettings counting = random;
    counting.strategy.cardCount = true;
    EXPECT_FALSE(UsesRandomBet(Betting(1), counting));
    EXPECT_FALSE(
        UsesRandomBet(Playing(Hand({10, 7}), 10, {false, true, true, false, false}), random));
}

} // namespace
} // namespace tabrovo
