#include "strategy/Card.h"

#include "TestHands.h"
#include "strategy/CardSet.h"
#include "strategy/Move.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace test;

struct RankCase {
    int rank;
    int value;
    int tag;
};

TEST(CardTest, ValueAndTagOfEveryRank) {
    const RankCase cases[] = {
        {0, 0, 0},   {2, 2, 1},   {3, 3, 1},   {4, 4, 1},   {5, 5, 1},
        {6, 6, 1},   {7, 7, 0},   {8, 8, 0},   {9, 9, 0},   {10, 10, -1},
        {J, 10, -1}, {Q, 10, -1}, {K, 10, -1}, {A, 11, -1}, {kDown, 101, 0},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(CardValue(Card{c.rank, Suit::kSpades}), c.value);
        EXPECT_EQ(HiLoTag(Card{c.rank, Suit::kSpades}), c.tag);
    }
}

TEST(CardTest, NewCardHasNoRankAndNoSuit) {
    const Card card;
    EXPECT_EQ(card.rank, Rank::kNone);
    EXPECT_EQ(card.suit, Suit::kUnknown);
}

TEST(CardSetTest, AddReturnsTheIndexAndKeepsScreenOrder) {
    CardSet hand;
    EXPECT_EQ(hand.Add(Card{K, Suit::kClubs}), 0);
    EXPECT_EQ(hand.Add(Card{4, Suit::kDiamonds}), 1);
    EXPECT_EQ(hand.Add(Card{K, Suit::kHearts}), 2);
    ASSERT_EQ(hand.GetCount(), 3);
    EXPECT_EQ(hand.GetAt(0), (Card{K, Suit::kClubs}));
    EXPECT_EQ(hand.GetAt(1), (Card{4, Suit::kDiamonds}));
    EXPECT_EQ(hand.GetAt(2), (Card{K, Suit::kHearts}));

    hand.RemoveAll();
    EXPECT_EQ(hand.GetCount(), 0);
    EXPECT_EQ(hand.Add(Card{7, Suit::kSpades}), 0);
}

struct TotalsCase {
    CardSet hand;
    int hard;
    int soft;
    int row;
};

TEST(CardSetTest, HandTotals) {
    const TotalsCase cases[] = {
        {Hand({}), 0, 0, 8},           {Hand({5, 2}), 7, 7, 8},
        {Hand({10, 6}), 16, 16, 16},   {Hand({10, 9}), 19, 19, 17},
        {Hand({A, 6}), 7, 17, 17},     {Hand({A, A}), 2, 12, 2},
        {Hand({A, 9, 5}), 15, 25, 15}, {Hand({10, 6, 9}), 25, 25, 17},
        {Hand({A, A, 9}), 11, 21, 11}, {Hand({A, A, A}), 3, 13, 3},
        {Hand({A, 2, 3}), 6, 16, 16},  {Hand({2, 2, 2}), 6, 6, 8},
        {Hand({J, Q}), 20, 20, 17},    {Hand({A, K}), 11, 21, 17},
        {Hand({9, A, 2}), 12, 22, 12},
    };
    for (const TotalsCase& c : cases) {
        std::string name;
        for (const Card& card : c.hand) {
            name += std::to_string(card.rank) + " ";
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(HardTotal(c.hand), c.hard);
        EXPECT_EQ(SoftTotal(c.hand), c.soft);
        EXPECT_EQ(RowTotal(c.hand), c.row);
    }
}

TEST(MoveListTest, EqualWhenSameMovesInSameOrder) {
    const Move hit{10, 20, 300, 40};
    const Move stand{11, 20, 350, 40};
    const MoveList advice{hit, stand};

    EXPECT_EQ(advice, (MoveList{hit, stand}));
    EXPECT_NE(advice, (MoveList{stand, hit}));
    EXPECT_NE(advice, (MoveList{hit}));
    EXPECT_NE(advice, (MoveList{hit, Move{11, 20, 350, 41}}));
    EXPECT_EQ(MoveList{}, MoveList{});
}

} // namespace
} // namespace tabrovo
