#include "strategy/ExpectedValue.h"

#include "TestHands.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace test;

Card Up(int rank) {
    return Card{rank, Suit::kSpades};
}

Rules Reference(int decks) {
    Rules rules = Rules::Reference();
    rules.decks = decks;
    return rules;
}

Rules Variant(int maxHands, FiveCardRule fiveCardRule) {
    Rules rules = Rules::Reference();
    rules.maxHands = maxHands;
    rules.fiveCardRule = fiveCardRule;
    return rules;
}

std::string Name(const CardSet& hand, const Card& up) {
    std::string name;
    for (const Card& card : hand) {
        name += std::to_string(card.rank) + ",";
    }
    return name + " v " + std::to_string(up.rank);
}

// The Wizard of Odds, Blackjack Appendix 9 (wizardofodds.com/games/blackjack/appendix/9/,
// tables 1ds17r4 and 5ds17r4: one and five decks, dealer stands on soft 17, resplits to four
// hands except aces): the expected return of standing, hitting and doubling for two-card
// hands against an ace, given that the dealer has no blackjack, computed on the exact
// composition of the hand. Six decimals are published, so the tolerance is the rounding.
struct PublishedCell {
    int decks;
    CardSet hand;
    double stand;
    double hit;
    double doubleDown;
};

TEST(ExpectedValueTest, MatchesPublishedCellsAgainstAnAce) {
    const PublishedCell cells[] = {
        {1, Hand({2, A}), -0.661732, -0.067808, -0.593281},
        {1, Hand({3, 2}), -0.659375, -0.291565, -1.318751},
        {1, Hand({5, 4}), -0.654533, -0.070215, -0.395771},
        {1, Hand({6, A}), -0.482815, -0.199899, -0.527213},
        {1, Hand({6, 4}), -0.636118, 0.081506, 0.048615},
        {1, Hand({6, 5}), -0.634013, 0.172946, 0.240259},
        {1, Hand({7, A}), -0.101015, -0.108386, -0.357778},
        {5, Hand({3, A}), -0.665793, -0.095965, -0.618937},
        {5, Hand({4, 3}), -0.664918, -0.316950, -1.129202},
        {5, Hand({5, 3}), -0.664573, -0.200797, -0.807170},
        {5, Hand({6, A}), -0.478961, -0.183653, -0.535696},
        {5, Hand({6, 4}), -0.661223, 0.081318, -0.002174},
        {5, Hand({6, 5}), -0.660850, 0.148532, 0.133896},
        {5, Hand({7, A}), -0.100297, -0.095834, -0.362191},
    };
    constexpr double kRounding = 1.5e-6;
    ExpectedValueCalculator oneDeck(Reference(1));
    ExpectedValueCalculator fiveDecks(Reference(5));
    for (const PublishedCell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.decks) + " decks: " + Name(cell.hand, Up(A)));
        ExpectedValueCalculator& calculator = cell.decks == 1 ? oneDeck : fiveDecks;
        const std::optional<PlayValues> values = calculator.Values(cell.hand, Up(A));
        ASSERT_TRUE(values.has_value());
        EXPECT_NEAR(values->stand, cell.stand, kRounding);
        ASSERT_TRUE(values->hit.has_value());
        EXPECT_NEAR(*values->hit, cell.hit, kRounding);
        ASSERT_TRUE(values->doubleDown.has_value());
        EXPECT_NEAR(*values->doubleDown, cell.doubleDown, kRounding);
        EXPECT_FALSE(values->split.has_value());
    }
}

// hundredpercentgambling.com's six-deck S17 tables (DOA, DAS, split to four hands, peek) give
// each total as the plain average over its two-card compositions; its worked example is 13
// against an 8: stand -0.51353, hit -0.32965, double -0.7042.
TEST(ExpectedValueTest, MatchesThePublishedSixDeckThirteenAgainstAnEight) {
    ExpectedValueCalculator calculator(Reference(6));
    double stand = 0.0;
    double hit = 0.0;
    double doubleDown = 0.0;
    const CardSet thirteens[] = {Hand({10, 3}), Hand({9, 4}), Hand({8, 5}), Hand({7, 6})};
    for (const CardSet& hand : thirteens) {
        const std::optional<PlayValues> values = calculator.Values(hand, Up(8));
        ASSERT_TRUE(values && values->hit && values->doubleDown);
        stand += values->stand / 4;
        hit += *values->hit / 4;
        doubleDown += *values->doubleDown / 4;
    }
    EXPECT_NEAR(stand, -0.51353, 1e-5);
    EXPECT_NEAR(hit, -0.32965, 1e-5);
    EXPECT_NEAR(doubleDown, -0.7042, 1e-4);
}

// Well-known cells of six-deck, S17, double-after-split basic strategy, as the published
// chart for four to eight decks writes them (Wikipedia, "Blackjack", basic strategy table;
// a surrender cell there is a hit without surrender). Where Alan Krigman's combinatorial
// figures give a value (Casino City Times, "An Exception to the 16 vs 10 Rule in Blackjack",
// 1998: hitting 16 against a ten loses about 0.53, standing 0.54, splitting eights 0.48) it
// is checked to the two decimals he gives.
struct KnownCell {
    CardSet hand;
    int up;
    Play best;
    Play runnerUp;
    std::optional<double> published = std::nullopt;
};

TEST(ExpectedValueTest, WellKnownSixDeckCells) {
    const KnownCell cells[] = {
        {Hand({10, 6}), 10, Play::Hit, Play::Stand, -0.53},
        {Hand({8, 8}), 10, Play::Split, Play::Hit, -0.48},
        {Hand({7, 5}), 4, Play::Stand, Play::Hit},
        {Hand({10, 2}), 2, Play::Hit, Play::Stand},
        {Hand({6, 5}), A, Play::Hit, Play::DoubleDown},
        {Hand({7, 4}), 10, Play::DoubleDown, Play::Hit},
        {Hand({A, 7}), 9, Play::Hit, Play::Stand},
        {Hand({A, 7}), 2, Play::Stand, Play::Hit},
        {Hand({A, 7}), 3, Play::DoubleDown, Play::Stand},
        {Hand({6, 4}), 10, Play::Hit, Play::DoubleDown},
        {Hand({A, A}), 6, Play::Split, Play::DoubleDown},
        {Hand({5, 4}), 2, Play::Hit, Play::DoubleDown},
        {Hand({10, 5}), 10, Play::Hit, Play::Stand},
        {Hand({9, 9}), 7, Play::Stand, Play::Split},
        {Hand({4, 4}), 5, Play::Split, Play::Hit},
        {Hand({5, 5}), 9, Play::DoubleDown, Play::Hit},
        {Hand({10, 3}), 8, Play::Hit, Play::Stand},
    };
    ExpectedValueCalculator calculator(Reference(6));
    for (const KnownCell& cell : cells) {
        SCOPED_TRACE(Name(cell.hand, Up(cell.up)));
        const std::optional<PlayValues> values = calculator.Values(cell.hand, Up(cell.up));
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(PlayLetter(values->Best()), PlayLetter(cell.best));
        const std::optional<double> best = values->ValueOf(cell.best);
        const std::optional<double> runnerUp = values->ValueOf(cell.runnerUp);
        ASSERT_TRUE(best && runnerUp);
        EXPECT_GT(*best, *runnerUp);
        if (cell.published) {
            EXPECT_NEAR(*best, *cell.published, 0.01);
        }
    }
    const std::optional<PlayValues> sixteen = calculator.Values(Hand({10, 6}), Up(10));
    ASSERT_TRUE(sixteen.has_value());
    EXPECT_NEAR(sixteen->stand, -0.54, 0.01);
}

// The whole game. The Wizard of Odds' Appendix 9 gives the expected return of a round when
// every hand is played by its exact composition: -0.003804 for five decks and +0.001839 for
// one deck (S17, double after split, resplits to four hands except aces, no surrender). His
// split values count the pair cards of earlier splits, ours only the first pair, hence a
// tolerance of 0.005 % rather than the rounding.
TEST(ExpectedValueTest, OptimalReturnMatchesThePublishedFigures) {
    struct Game {
        int decks;
        double published;
    };
    for (const Game game : {Game{5, -0.003804}, Game{1, 0.001839}}) {
        SCOPED_TRACE(std::to_string(game.decks) + " decks");
        ExpectedValueCalculator calculator(Reference(game.decks));
        EXPECT_NEAR(calculator.OptimalReturn(), game.published, 0.00005);
    }
}

// Total-dependent basic strategy for six decks, S17, double after split, splits to four
// hands, no surrender: published house edges are 0.40 % (Stanford Wong's rule table as
// bj21.com gives it: six decks -0.54 %, double after split +0.14 %), 0.42 % (the additive
// table of thecolorofblackjack.com) and 0.44 % (blackjackguru's six-deck S17 DAS chart).
TEST(ExpectedValueTest, BasicStrategyReturnUnderTheReferenceRules) {
    ExpectedValueCalculator calculator(Rules::Reference());
    const double optimal = calculator.OptimalReturn();
    const double basic = calculator.StrategyReturn(calculator.DeriveBasicStrategy().Chooser());
    EXPECT_NEAR(basic, -0.0042, 0.0003);
    // Composition-dependent play is worth a little more than the total-dependent tables, and
    // in a six-deck shoe only a little.
    EXPECT_GT(optimal, basic);
    EXPECT_LT(optimal - basic, 0.0001);
}

// The table's own rules against the reference: one split only and the five-card rule each
// cost the player; the program's tables lose a little more than the best tables for this
// table. No published figure exists for these rules; the values below were computed once by
// this calculation (checked above against the published cells and games) and pin it to
// 0.001 %, so that a change in the calculation shows.
TEST(ExpectedValueTest, TheTablesRulesAndTheProgramsTables) {
    struct Case {
        const char* what;
        Rules rules;
        double basic;
    };
    const Case cases[] = {
        {"reference", Variant(4, FiveCardRule::Off), -0.004067},
        {"one split", Variant(2, FiveCardRule::Off), -0.004599},
        {"five-card rule", Variant(4, FiveCardRule::On), -0.004143},
        {"the table", Rules::Table(), -0.004676},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectedValueCalculator calculator(c.rules);
        EXPECT_NEAR(calculator.StrategyReturn(calculator.DeriveBasicStrategy().Chooser()), c.basic,
                    0.00001);
    }

    ExpectedValueCalculator table(Rules::Table());
    const double optimal = table.OptimalReturn();
    const double basic = table.StrategyReturn(table.DeriveBasicStrategy().Chooser());
    const double program = table.StrategyReturn(ProgramBasicStrategy());
    EXPECT_NEAR(optimal, -0.004628, 0.00001);
    EXPECT_NEAR(program, -0.004818, 0.00001);
    EXPECT_GT(optimal, basic);
    EXPECT_GT(basic, program);
}

// Insurance is half a bet that pays 2 to 1 when the hole card is a ten: with the player's two
// cards and the ace gone, a six-deck shoe holds 309 cards.
TEST(ExpectedValueTest, InsuranceIsPricedOnTheTensLeft) {
    struct Case {
        CardSet hand;
        double tens;
    };
    ExpectedValueCalculator calculator(Rules::Table());
    for (const Case& c :
         {Case{Hand({5, 6}), 96}, Case{Hand({10, K}), 94}, Case{Hand({Q, 7}), 95}}) {
        SCOPED_TRACE(Name(c.hand, Up(A)));
        const std::optional<double> value = calculator.InsuranceValue(c.hand, Up(A));
        ASSERT_TRUE(value.has_value());
        const double tenChance = c.tens / 309.0;
        EXPECT_NEAR(*value, tenChance * 1.0 - (1.0 - tenChance) * 0.5, 1e-12);
        EXPECT_LT(*value, 0.0);
    }
    EXPECT_FALSE(calculator.InsuranceValue(Hand({5, 6}), Up(10)).has_value());
}

// Which plays a hand is offered follows the table: doubles on two cards only, splits only for
// two cards of one rank and only while there is room for another hand, and no draw for a hand
// of five cards under the five-card rule. What the table cannot deal gets no values.
TEST(ExpectedValueTest, OffersThePlaysTheTableOffers) {
    ExpectedValueCalculator table(Rules::Table());
    ExpectedValueCalculator reference(Rules::Reference());

    const auto fiveCards = table.Values(Hand({2, 2, 3, 3, 4}), Up(7));
    ASSERT_TRUE(fiveCards.has_value());
    EXPECT_FALSE(fiveCards->hit.has_value());
    const auto fiveCardsReference = reference.Values(Hand({2, 2, 3, 3, 4}), Up(7));
    ASSERT_TRUE(fiveCardsReference && fiveCardsReference->hit);
    EXPECT_EQ(fiveCardsReference->Best(), Play::Hit);

    const auto threeCards = table.Values(Hand({2, 3, 6}), Up(6));
    ASSERT_TRUE(threeCards.has_value());
    EXPECT_FALSE(threeCards->doubleDown.has_value());
    EXPECT_FALSE(threeCards->split.has_value());

    const auto jackQueen = table.Values(Hand({J, Q}), Up(6));
    ASSERT_TRUE(jackQueen.has_value());
    EXPECT_FALSE(jackQueen->split.has_value());
    const auto tens = table.Values(Hand({10, 10}), Up(6));
    ASSERT_TRUE(tens && tens->split);
    EXPECT_EQ(tens->Best(), Play::Stand);

    // A pair drawn to a split hand: the table has no room for a third hand, the reference has.
    const auto eightsAgain = table.SplitHandValues(Hand({8, 8}), Card{8, 0}, Up(6), 2);
    ASSERT_TRUE(eightsAgain.has_value());
    EXPECT_FALSE(eightsAgain->split.has_value());
    EXPECT_TRUE(eightsAgain->doubleDown.has_value());
    const auto resplit = reference.SplitHandValues(Hand({8, 8}), Card{8, 0}, Up(6), 2);
    ASSERT_TRUE(resplit && resplit->split);
    EXPECT_EQ(resplit->Best(), Play::Split);

    EXPECT_FALSE(table.Values(Hand({10, 6, 9}), Up(7)).has_value());
    EXPECT_FALSE(table.Values(Hand({10, 6}), Up(kDown)).has_value());
    EXPECT_FALSE(table.Values(Hand({10}), Up(7)).has_value());
    EXPECT_FALSE(table.Values(Hand({2, 2, 2, 2, 3, 3}), Up(7)).has_value());
}

} // namespace
} // namespace tabrovo
