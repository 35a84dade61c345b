#include "strategy/Strategy.h"

#include "TestHands.h"
#include "strategy/StrategyTables.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace test;

constexpr StrategyOptions kBasic{};
constexpr StrategyOptions kCounting{.cardCount = true};
constexpr StrategyOptions kAcesOnly{.splitAAOnly = true};
constexpr StrategyOptions kCountingAcesOnly{.cardCount = true, .splitAAOnly = true};

struct DecideCase {
    std::string what;
    CardSet player;
    CardSet dealer;
    int runningCount;
    StrategyOptions options;
    char expected;
};

TEST(DecideTest, Plays) {
    const DecideCase cases[] = {
        {"no dealer card", Hand({5, 6}), Hand({}), 0, kBasic, 'S'},
        {"no dealer card, counting", Hand({5, 6}), Hand({}), 0, kCounting, 'S'},
        {"face-down dealer card", Hand({5, 6}), Hand({kDown, 7}), 0, kBasic, 'S'},
        {"face-down dealer card, counting", Hand({5, 6}), Hand({kDown}), -30, kCounting, 'S'},
        {"only the leftmost dealer card counts", Hand({10, 6}), Hand({6, A}), 0, kBasic, 'S'},
        {"ace and king: hard 17", Hand({A, K}), Hand({6}), 0, kBasic, 'S'},
        {"king and ace: hard 17", Hand({K, A}), Hand({A}), 0, kBasic, 'S'},
        {"jack and queen are no pair", Hand({J, Q}), Hand({6}), 0, kBasic, 'S'},
        {"hard 8 or less", Hand({3, 2}), Hand({6}), 0, kBasic, 'H'},
        {"hard 9 doubles against 3", Hand({6, 3}), Hand({3}), 0, kBasic, 'D'},
        {"hard 11 against ace", Hand({7, 4}), Hand({A}), 0, kBasic, 'H'},
        {"hard 12 against 4", Hand({10, 2}), Hand({4}), 0, kBasic, 'S'},
        {"hard 16 against a queen", Hand({9, 7}), Hand({Q}), 0, kBasic, 'H'},
        {"pair of eights against ten", Hand({8, 8}), Hand({10}), 0, kBasic, 'P'},
        {"eights with aces-only splitting", Hand({8, 8}), Hand({10}), 0, kAcesOnly, 'H'},
        {"aces with aces-only splitting", Hand({A, A}), Hand({10}), 0, kAcesOnly, 'P'},
        {"fours against 5 split", Hand({4, 4}), Hand({5}), 0, kBasic, 'P'},
        {"fours with aces-only play as hard 8", Hand({4, 4}), Hand({5}), 0, kAcesOnly, 'H'},
        {"nines stand against 7", Hand({9, 9}), Hand({7}), 0, kBasic, 'S'},
        {"fives double against 9", Hand({5, 5}), Hand({9}), 0, kBasic, 'D'},
        {"soft 17 doubles against 3", Hand({A, 6}), Hand({3}), 0, kBasic, 'D'},
        {"soft hand with the ace on the right", Hand({6, A}), Hand({3}), 0, kBasic, 'D'},
        {"soft 18 of two cards against 4", Hand({A, 7}), Hand({4}), 0, kBasic, 'D'},
        {"soft 18 of three cards against 4", Hand({A, 3, 4}), Hand({4}), 0, kBasic, 'H'},
        {"soft 18 of three cards against 2", Hand({3, A, 4}), Hand({2}), 0, kBasic, 'S'},
        {"three aces are soft 13", Hand({A, A, A}), Hand({5}), 0, kBasic, 'H'},
        {"three aces stand on a face-down dealer", Hand({A, A, A}), Hand({kDown}), 0, kBasic, 'S'},
        {"eleven of three cards against 6", Hand({2, 4, 5}), Hand({6}), 0, kBasic, 'H'},
        {"hard 15 with an ace counted low", Hand({A, 9, 5}), Hand({10}), 0, kBasic, 'H'},
        {"hard 15 with an ace counted low, dealer 6", Hand({A, 9, 5}), Hand({6}), 0, kBasic, 'S'},
        {"soft 21 of three cards stands", Hand({A, 3, 7}), Hand({6}), 0, kBasic, 'S'},
        {"soft 21 with two aces stands", Hand({A, A, 9}), Hand({6}), 0, kBasic, 'S'},
        {"soft 21 with two aces stands, counting", Hand({A, 9, A}), Hand({6}), 0, kCounting, 'S'},
        {"hard 12 with two aces", Hand({A, A, K}), Hand({4}), 0, kBasic, 'S'},
        {"busted hand stands", Hand({10, 6, 9}), Hand({7}), 0, kBasic, 'S'},
        {"one card: soft 11 is no soft row", Hand({A}), Hand({7}), 0, kBasic, 'D'},

        // Count tables: a count equal to the threshold takes the first letter.
        {"hard 16 against ten at 0", Hand({10, 6}), Hand({10}), 0, kCounting, 'S'},
        {"hard 16 against ten at -1", Hand({10, 6}), Hand({10}), -1, kCounting, 'H'},
        {"eights against ten at -13", Hand({8, 8}), Hand({10}), -13, kCounting, 'P'},
        {"eights against ten at -12 fall back to hard 16", Hand({8, 8}), Hand({10}), -12, kCounting,
         'H'},
        {"eights against ten at -14", Hand({8, 8}), Hand({K}), -14, kCounting, 'P'},
        {"aces against 2 at -16 stand: their hard row is outside the table", Hand({A, A}),
         Hand({2}), -16, kCounting, 'S'},
        {"aces against 2 at -15 split", Hand({A, A}), Hand({2}), -15, kCounting, 'P'},
        {"aces-only splitting still splits aces when counting", Hand({A, A}), Hand({4}), 0,
         kCountingAcesOnly, 'P'},
        {"nines with aces-only play the hard count cell", Hand({9, 9}), Hand({2}), 0,
         kCountingAcesOnly, 'S'},
        {"hard 12 against ace at 17", Hand({10, 2}), Hand({A}), 17, kCounting, 'H'},
        {"hard 12 against ace at 18", Hand({10, 2}), Hand({A}), 18, kCounting, 'S'},
        {"hard 11 against 6 is a plain D cell", Hand({6, 5}), Hand({6}), -40, kCounting, 'D'},
        {"three-card 11 doubles into a hit", Hand({2, 4, 5}), Hand({6}), 0, kCounting, 'H'},
        {"soft 18 against 8 at -21", Hand({A, 7}), Hand({8}), -21, kCounting, 'H'},
        {"soft 18 against 8 at -20", Hand({A, 7}), Hand({8}), -20, kCounting, 'S'},
        {"soft 19 against 6 at 0 doubles", Hand({8, A}), Hand({6}), 0, kCounting, 'D'},
        {"three-card soft 19 against 6 hits instead", Hand({A, 6, 2}), Hand({6}), 0, kCounting,
         'H'},
        {"fives against 7 at -17 fall back to hard 10", Hand({5, 5}), Hand({7}), -17, kCounting,
         'H'},
        {"seventeen against an ace at -10 hits", Hand({10, 7}), Hand({A}), -10, kCounting, 'H'},
        {"seventeen against an ace at -9 stands", Hand({9, 8}), Hand({A}), -9, kCounting, 'S'},
        // The last hard row holds every total from 17 up; made hands above 17 stand.
        {"twenty against an ace at -10 stands", Hand({J, Q}), Hand({A}), -10, kCounting, 'S'},
        {"blackjack against an ace at -20 stands", Hand({A, K}), Hand({A}), -20, kCounting, 'S'},
        {"three-card 19 against an ace at -25 stands", Hand({9, 4, 6}), Hand({A}), -25, kCounting,
         'S'},
        {"nines against an ace at -12 fall back to a standing 18", Hand({9, 9}), Hand({A}), -12,
         kCounting, 'S'},
        {"fives against 7 at -16 split", Hand({5, 5}), Hand({7}), -16, kCounting, 'P'},
    };
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayLetter(Decide(c.player, c.dealer, c.runningCount, c.options)), c.expected);
    }
}

TEST(DecideTest, AlwaysAnswersOneOfTheFourPlays) {
    const int ranks[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, J, Q, K, A, kDown};
    const StrategyOptions allOptions[] = {kBasic, kCounting, kAcesOnly, kCountingAcesOnly};
    for (const int left : ranks) {
        for (const int right : ranks) {
            for (const int up : ranks) {
                for (const StrategyOptions& options : allOptions) {
                    for (const int count : {-30, -13, 0, 2, 30}) {
                        const char play =
                            PlayLetter(Decide(Hand({left, right}), Hand({up}), count, options));
                        ASSERT_NE(std::string("HSDP").find(play), std::string::npos)
                            << left << "," << right << " vs " << up << " count " << count;
                    }
                }
            }
        }
    }
}

struct ResolveCase {
    std::string_view cell;
    int runningCount;
    char expected;
};

TEST(ResolveEntryTest, ThresholdAndLetters) {
    const ResolveCase cases[] = {
        {"H", -100, 'H'},   {"D", 100, 'D'},   {"14 HD", 14, 'H'},   {"14 HD", 15, 'D'},
        {"-1 HS", -1, 'H'}, {"-1 HS", 0, 'S'}, {"-13 PX", -13, 'P'}, {"-13 PX", -12, 'X'},
        {"0 SD", 0, 'S'},   {"0 SD", 1, 'D'},  {"-21 HS", -22, 'H'}, {"17 HS", 18, 'S'},
        {"", 0, 'S'},       {"HD", 0, 'S'},    {"x HD", 0, 'S'},     {"4 H", 9, 'S'},
        {"4 HDD", 9, 'S'},  {"4 QZ", 9, 'S'},  {"Q", 0, 'S'},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " at " + std::to_string(c.runningCount));
        EXPECT_EQ(PlayLetter(ResolveEntry(c.cell, c.runningCount)), c.expected);
    }
}

TEST(StrategyTablesTest, EveryCellIsAPlayOrAThreshold) {
    auto checkCounted = [](const auto& table, std::string_view allowed) {
        for (const CountRow& row : table) {
            for (const CountCell cell : row) {
                SCOPED_TRACE(std::string(cell));
                ASSERT_LE(cell.size(), 6u);
                if (cell.size() == 1) {
                    EXPECT_NE(allowed.find(cell[0]), std::string_view::npos);
                    continue;
                }
                const std::size_t space = cell.find(' ');
                ASSERT_NE(space, std::string_view::npos);
                ASSERT_EQ(cell.size(), space + 3);
                EXPECT_NE(allowed.find(cell[space + 1]), std::string_view::npos);
                EXPECT_NE(allowed.find(cell[space + 2]), std::string_view::npos);
                // Far below and far above the threshold the cell resolves to its letters.
                EXPECT_EQ(PlayLetter(ResolveEntry(cell, -1000)), cell[space + 1]);
                EXPECT_EQ(PlayLetter(ResolveEntry(cell, 1000)), cell[space + 2]);
            }
        }
    };
    // Only the pairs table sends a hand back to the hard cell.
    checkCounted(kHardCountTable, "HSD");
    checkCounted(kSoftCountTable, "HSD");
    checkCounted(kPairCountTable, "HSPX");
    for (const std::string_view table : {kHardTable, kSoftTable, kPairTable}) {
        EXPECT_EQ(table.find_first_not_of("HSDP"), std::string_view::npos);
    }
}

TEST(InsuranceTest, CountOfThreeOrTheOption) {
    EXPECT_FALSE(InsuranceWanted(2, kBasic));
    EXPECT_TRUE(InsuranceWanted(3, kBasic));
    EXPECT_TRUE(InsuranceWanted(40, kBasic));
    EXPECT_TRUE(InsuranceWanted(-10, StrategyOptions{.buyInsurance = true}));
}

TEST(CountBetLevelTest, Levels) {
    const std::pair<int, int> cases[] = {{-4, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {30, 2}};
    for (const auto& [count, level] : cases) {
        EXPECT_EQ(CountBetLevel(count), level) << "count " << count;
    }
}

} // namespace
} // namespace tabrovo

namespace tabrovo {
namespace {

using test::A;
using test::Hand;
using test::K;

TEST(DecisionTraceTest, NamesTheCellAndEveryRuleThatChangedThePlay) {
    const struct {
        CardSet player;
        CardSet dealer;
        int count;
        StrategyOptions options;
        bool splitOffered;
        bool doubleOffered;
        Play play;
        const char* table;
        const char* row;
        const char* column;
        const char* cell;
        std::vector<std::string> notes;
    } cases[] = {
        {Hand({8, 8}), Hand({K}), 0, {}, true, true, Play::Split, "pairs", "8,8", "10", "P", {}},
        {Hand({A, 7}), Hand({6}), 0, {}, true, true, Play::DoubleDown, "soft", "A,7", "6", "D", {}},
        {Hand({5, 6}),
         Hand({9}),
         0,
         {},
         true,
         false,
         Play::Hit,
         "hard",
         "11",
         "9",
         "D",
         {"the table offers no Double: hit"}},
        {Hand({8, 8}),
         Hand({K}),
         0,
         {},
         false,
         true,
         Play::Hit,
         "hard",
         "16",
         "10",
         "H",
         {"the table offers no Split: the pair plays by its totals"}},
        {Hand({K, 6}),
         Hand({A}),
         7,
         {true, false, false},
         true,
         true,
         Play::Stand,
         "hard",
         "16",
         "A",
         "6 HS",
         {"the running count 7 is above 6"}},
        {Hand({K, 9}),
         Hand({A}),
         0,
         {},
         true,
         true,
         Play::Stand,
         "",
         "",
         "",
         "",
         {"a made hand of 19 stands"}},
    };
    for (const auto& c : cases) {
        DecisionTrace trace;
        const Play play = DecideOffered(c.player, c.dealer, c.count, c.options, c.splitOffered,
                                        c.doubleOffered, &trace);
        SCOPED_TRACE(std::string(c.table) + " " + c.row);
        EXPECT_EQ(play, c.play);
        // The trace never changes the decision.
        EXPECT_EQ(play, DecideOffered(c.player, c.dealer, c.count, c.options, c.splitOffered,
                                      c.doubleOffered));
        EXPECT_EQ(trace.table, c.table);
        EXPECT_EQ(trace.row, c.row);
        EXPECT_EQ(trace.column, c.column);
        EXPECT_EQ(trace.cell, c.cell);
        EXPECT_EQ(trace.countTable, c.options.cardCount && *c.table != '\0');
        EXPECT_EQ(trace.notes, c.notes);
    }
}

} // namespace
} // namespace tabrovo
