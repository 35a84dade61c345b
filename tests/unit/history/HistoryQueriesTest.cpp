#include "history/HistoryQueries.h"

#include "HistoryFixtures.h"
#include "TestFolder.h"
#include "history/HistoryStore.h"

#include <sstream>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using test::At;
using test::Round;

// Two sessions a week apart; figures worked out by hand in the comments.
//   session 1 (Jan 5): game 1 +300 tokens, auto rounds +1, -1, +1.5;
//                      game 2 -100 tokens, user rounds A (hit, stand; mistake hard 12 v 3,
//                      hit for stand, 0.04; -1) and B (stand; mistake hard 16 v 10, stand for
//                      hit, 0.03; -1)
//   session 2 (Jan 12): game 3 +50 tokens, user rounds C (split, hit, stand, stand; mistake
//                      hard 16 v 10, 0.03; +2) and D (double; +2), auto round 0.
class HistoryQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        HistoryStore store(folder_.Path());
        const SessionId first = store.BeginSession(test::Session(At(2026, 1, 5, 10)));
        const GameId one = store.BeginGame(first, test::Game(At(2026, 1, 5, 10)));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 1), Actor::Auto, {Play::Stand}, 1));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 2), Actor::Auto, {Play::Hit}, -1));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 3), Actor::Auto, {}, 1.5));
        store.EndGame(one, At(2026, 1, 5, 10, 30), 1000, 300);
        const GameId two = store.BeginGame(first, test::Game(At(2026, 1, 5, 11)));
        store.RecordRound(two, Round(At(2026, 1, 5, 11, 1), Actor::User, {Play::Hit, Play::Stand},
                                     -1, {{"hard 12 v 3", Play::Stand, Play::Hit, 0.04}}));
        store.RecordRound(two, Round(At(2026, 1, 5, 11, 2), Actor::User, {Play::Stand}, -1,
                                     {{"hard 16 v 10", Play::Hit, Play::Stand, 0.03}}));
        store.EndGame(two, At(2026, 1, 5, 11, 30), 200, -100);
        store.EndSession(first, At(2026, 1, 5, 12));

        const SessionId second = store.BeginSession(test::Session(At(2026, 1, 12, 9)));
        const GameId three = store.BeginGame(second, test::Game(At(2026, 1, 12, 9)));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 1), Actor::User,
                                       {Play::Split, Play::Hit, Play::Stand, Play::Stand}, 2,
                                       {{"hard 16 v 10", Play::Hit, Play::Stand, 0.03}}));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 2), Actor::User, {Play::DoubleDown}, 2));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 3), Actor::Auto, {Play::Stand}, 0));
        store.EndGame(three, At(2026, 1, 12, 9, 30), 500, 50);
        // A game still in play counts as a game but has no tokens yet.
        store.BeginGame(second, test::Game(At(2026, 1, 12, 10)));
    }

    HistoryQueries Queries() const { return HistoryQueries(folder_.Path() / kHistoryFileName); }

    test::TestFolder folder_{"tabrovo-history"};
};

TEST_F(HistoryQueriesTest, TheSummaryCountsWhatHappenedSinceTheDate) {
    const struct {
        HistoryTime since;
        std::int64_t sessions, games, won, lost, rounds, userRounds, decisions, mistakes;
        double accuracy, costPer100;
    } cases[] = {
        // 8 decisions, 3 wrong: 5/8; 0.10 bets over 4 user rounds: 2.5 per 100.
        {HistoryTime{}, 2, 4, 350, 100, 8, 4, 8, 3, 0.625, 2.5},
        // Rounds C, D and the last auto round: 5 decisions, 1 wrong; 0.03 over 2 rounds.
        {At(2026, 1, 10, 0), 1, 2, 50, 0, 3, 2, 5, 1, 0.8, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessions);
        const HistorySummary summary = Queries().Summary(c.since);
        EXPECT_EQ(summary.sessions, c.sessions);
        EXPECT_EQ(summary.games, c.games);
        EXPECT_EQ(summary.tokensWon, c.won);
        EXPECT_EQ(summary.tokensLost, c.lost);
        EXPECT_EQ(summary.rounds, c.rounds);
        EXPECT_EQ(summary.userRounds, c.userRounds);
        EXPECT_EQ(summary.userDecisions, c.decisions);
        EXPECT_EQ(summary.userMistakes, c.mistakes);
        ASSERT_TRUE(summary.UserAccuracy());
        EXPECT_DOUBLE_EQ(*summary.UserAccuracy(), c.accuracy);
        ASSERT_TRUE(summary.MistakesCostPer100Rounds());
        EXPECT_NEAR(*summary.MistakesCostPer100Rounds(), c.costPer100, 1e-9);
    }
    // Nothing since: no rates to give.
    const HistorySummary empty = Queries().Summary(At(2027, 1, 1));
    EXPECT_EQ(empty.rounds, 0);
    EXPECT_FALSE(empty.UserAccuracy());
    EXPECT_FALSE(empty.MistakesCostPer100Rounds());
}

TEST_F(HistoryQueriesTest, ResultsByActorCarryTheirConfidenceBand) {
    const auto results = Queries().ResultsByActor();
    ASSERT_EQ(results.size(), 2U);
    // Auto: +1, -1, +1.5, 0; mean 0.375; squared deviations 3.6875, sample variance
    // 3.6875 / 3; band 1.96 * sqrt(3.6875 / 3 / 4) = 1.086504 bets.
    EXPECT_EQ(results[0].actor, Actor::Auto);
    EXPECT_EQ(results[0].rounds, 4);
    EXPECT_DOUBLE_EQ(results[0].betsPer100, 37.5);
    ASSERT_TRUE(results[0].bandPer100);
    EXPECT_NEAR(*results[0].bandPer100, 108.6504, 1e-4);
    // User: -1, -1, +2, +2; mean 0.5; sample variance 9 / 3; band 1.96 * sqrt(3 / 4).
    EXPECT_EQ(results[1].actor, Actor::User);
    EXPECT_DOUBLE_EQ(results[1].betsPer100, 50.0);
    ASSERT_TRUE(results[1].bandPer100);
    EXPECT_NEAR(*results[1].bandPer100, 169.7410, 1e-4);
    // One round has a mean but no band.
    const auto one = Queries().ResultsByActor(At(2026, 1, 12, 9, 3));
    ASSERT_EQ(one.size(), 1U);
    EXPECT_FALSE(one[0].bandPer100);
}

TEST_F(HistoryQueriesTest, MistakesAndHabitsAreSummedByCellCostliestFirst) {
    const auto cells = Queries().MistakesByCell();
    ASSERT_EQ(cells.size(), 2U);
    EXPECT_EQ(cells[0].cell, "hard 16 v 10");
    EXPECT_EQ(cells[0].count, 2);
    EXPECT_NEAR(cells[0].costBets, 0.06, 1e-12);
    EXPECT_EQ(cells[1].cell, "hard 12 v 3");
    EXPECT_EQ(cells[1].count, 1);

    const auto habits = Queries().CostliestHabits();
    ASSERT_EQ(habits.size(), 2U);
    EXPECT_EQ(habits[0].cell, "hard 16 v 10");
    EXPECT_EQ(habits[0].taken, Play::Stand);
    EXPECT_EQ(habits[0].count, 2);
    EXPECT_EQ(habits[1].taken, Play::Hit);
    EXPECT_EQ(Queries().CostliestHabits({}, 1).size(), 1U);
}

TEST_F(HistoryQueriesTest, TokensRunOverTheFinishedGames) {
    const auto points = Queries().TokensOverGames();
    ASSERT_EQ(points.size(), 3U);
    const std::int64_t tokens[] = {300, -100, 50};
    const std::int64_t totals[] = {300, 200, 250};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].tokens, tokens[i]) << i;
        EXPECT_EQ(points[i].runningTotal, totals[i]) << i;
    }
    EXPECT_EQ(points[0].start, At(2026, 1, 5, 10));
}

TEST_F(HistoryQueriesTest, TheRoundsExportAsCsv) {
    std::ostringstream out;
    EXPECT_EQ(Queries().ExportRoundsCsv(out, At(2026, 1, 12, 9, 1)), 3U);
    std::istringstream lines(out.str());
    std::string header, first;
    std::getline(lines, header, '\n');
    std::getline(lines, first, '\n');
    EXPECT_EQ(header, "round,session,game,time,actor,hands,dealer,running_count,advice,cell,"
                      "actions,outcome,result_bets,bet,mistakes,mistakes_cost_bets\r");
    // The cell's comma puts it in quotes; so does the mistakes list's.
    EXPECT_EQ(first,
              "6,2,3,2026-01-12T09:01:00.000Z,user,As 6h,10c ?,-2,split,\"soft A,6 v 10\","
              "\"split,hit,stand,stand\",win,2,10,hard 16 v 10: stand for hit (0.03),0.03\r");
}

} // namespace
} // namespace tabrovo
