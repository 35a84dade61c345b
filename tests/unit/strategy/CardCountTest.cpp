#include "strategy/CardCount.h"

#include "TestHands.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace test;

TEST(CardCountTest, StartsAtZeroWithARoundOpen) {
    const CardCount count;
    EXPECT_EQ(count.committedCount, 0);
    EXPECT_EQ(count.pendingCount, 0);
    EXPECT_TRUE(count.roundOpen);
    EXPECT_EQ(count.RunningCount(), 0);
}

TEST(CardCountTest, PendingCountSumsBothHandsAndSkipsFaceDownCards) {
    CardCount count;
    count.ComputePendingCount(Hand({2, K, 7}), Hand({}));
    EXPECT_EQ(count.pendingCount, 0);

    count.ComputePendingCount(Hand({2, 3}), Hand({5, kDown}));
    EXPECT_EQ(count.pendingCount, 3);

    // Recomputed, not added: the same table read twice counts once.
    count.ComputePendingCount(Hand({2, 3}), Hand({5, kDown}));
    EXPECT_EQ(count.pendingCount, 3);
    EXPECT_EQ(count.RunningCount(), 3);
}

TEST(CardCountTest, CommitMovesTheTableIntoTheCommittedCount) {
    CardCount count;
    count.committedCount = 4;
    count.pendingCount = 9;
    count.CommitCount(Hand({A, 10}), Hand({4, 5, 6}));
    EXPECT_EQ(count.pendingCount, 0);
    EXPECT_EQ(count.committedCount, 4 + 3 - 2);

    count.ResetCount();
    EXPECT_EQ(count.committedCount, 0);
    EXPECT_EQ(count.pendingCount, 0);
}

// One reading of the table: the hands shown and whether the Deal button was there, and the
// count expected after the bookkeeping.
struct Reading {
    CardSet player;
    CardSet dealer;
    DealButton deal;
    int committed;
    int pending;
    bool roundOpen;
};

void Replay(std::initializer_list<Reading> readings) {
    CardCount count;
    int step = 0;
    for (const Reading& reading : readings) {
        SCOPED_TRACE("reading " + std::to_string(step++));
        count.RecordReading(reading.player, reading.dealer, reading.deal);
        EXPECT_EQ(count.committedCount, reading.committed);
        EXPECT_EQ(count.pendingCount, reading.pending);
        EXPECT_EQ(count.roundOpen, reading.roundOpen);
    }
}

TEST(CardCountTest, EachRoundIsCommittedOnceWhenItEnds) {
    using enum DealButton;
    Replay({
        // Betting screen before any round: nothing to commit, dealer shows no cards.
        {Hand({}), Hand({}), Visible, 0, 0, true},
        // A round in play: its cards count as pending and are recomputed each reading.
        {Hand({2, 3}), Hand({5, kDown}), Hidden, 0, 3, true},
        {Hand({2, 3, 4}), Hand({5, kDown}), Hidden, 0, 4, true},
        // The round ends with the dealer's cards turned: committed once.
        {Hand({2, 3, 4}), Hand({5, K, 9}), Visible, 3, 0, false},
        // The same finished table read again does not commit a second time.
        {Hand({2, 3, 4}), Hand({5, K, 9}), Visible, 3, 0, false},
        // The next round starts.
        {Hand({A, K}), Hand({10, kDown}), Hidden, 3, -3, true},
        {Hand({A, K}), Hand({10, 6}), Visible, 1, 0, false},
    });
}

TEST(CardCountTest, RoundEndingWithOneDealerCardStaysPending) {
    using enum DealButton;
    Replay({
        {Hand({10, 6}), Hand({4, kDown}), Hidden, 0, 1, true},
        // The player busted and the dealer never turned the hole card: nothing is
        // committed and the last pending count stays as it was.
        {Hand({10, 6, K}), Hand({4}), Visible, 0, 1, true},
        {Hand({10, 6, K}), Hand({4}), Visible, 0, 1, true},
        // The next round's first reading recomputes the pending count from its own cards.
        {Hand({2, 2}), Hand({3, kDown}), Hidden, 0, 3, true},
    });
}

} // namespace
} // namespace tabrovo
