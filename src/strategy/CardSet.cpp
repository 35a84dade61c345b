/*
 * Computes hand totals over a CardSet under three ace rules: hard (every ace 1), soft (first ace
 * 11, the rest 1) and the row total used to index the hard table. BestTotal defers to
 * TotalFromHard, so its soft test matches every other caller's.
 */
#include "strategy/CardSet.h"

#include <algorithm>

namespace tabrovo {
namespace {

constexpr int kAceLow = 1;
constexpr int kRowMinimum = 8;
constexpr int kRowMaximum = 17;

int SumWithAcesAs(const CardSet& hand, int aceValue) {
    int sum = 0;
    for (const Card& card : hand) {
        sum += card.rank == Rank::kAce ? aceValue : CardValue(card);
    }
    return sum;
}

} // namespace

// The index is the new size minus one, so the first card added gets 0.
int CardSet::Add(const Card& card) {
    cards_.push_back(card);
    return static_cast<int>(cards_.size()) - 1;
}

HandTotal BestTotal(const CardSet& hand) {
    const bool hasAce = std::any_of(hand.begin(), hand.end(),
                                    [](const Card& card) { return card.rank == Rank::kAce; });
    return TotalFromHard(HardTotal(hand), hasAce);
}

int HardTotal(const CardSet& player) {
    return SumWithAcesAs(player, kAceLow);
}

int SoftTotal(const CardSet& player) {
    int sum = 0;
    bool aceSeen = false;
    for (const Card& card : player) {
        if (card.rank == Rank::kAce) {
            sum += aceSeen ? kAceLow : CardValue(card);
            aceSeen = true;
        } else {
            sum += CardValue(card);
        }
    }
    return sum;
}

// Every ace counts the same here. A+A sums 22 with aces at 11, so the hard total 2 is used; it is
// past the raise to 8, so it stays 2. A+6 gives 17.
int RowTotal(const CardSet& player) {
    int sum = SumWithAcesAs(player, CardValue(Rank::kAce));
    if (sum < kRowMinimum) {
        return kRowMinimum;
    }
    if (sum > kBlackjack) {
        sum = HardTotal(player);
    }
    return sum > kRowMaximum ? kRowMaximum : sum;
}

} // namespace tabrovo
