#pragma once

#include "strategy/Card.h"

#include <vector>

namespace tabrovo {

// A hand: the cards in screen order, index 0 the leftmost.
class CardSet {
public:
    // Appends a copy and returns its index, which is the count before the append.
    int Add(const Card& card);
    // Appends copies of every card of `other`, in its order.
    void AddAll(const CardSet& other) {
        cards_.insert(cards_.end(), other.cards_.begin(), other.cards_.end());
    }
    void RemoveAll() { cards_.clear(); }
    int GetCount() const { return static_cast<int>(cards_.size()); }
    // The caller keeps the index within 0..GetCount()-1, as with any array.
    const Card& GetAt(int index) const { return cards_[static_cast<std::size_t>(index)]; }

    auto begin() const { return cards_.begin(); }
    auto end() const { return cards_.end(); }

    friend bool operator==(const CardSet&, const CardSet&) = default;

private:
    std::vector<Card> cards_;
};

// The most a hand may count: 21, which two cards make a blackjack.
inline constexpr int kBlackjack = 21;
// An ace counts 11 rather than 1 where that does not take the hand past 21; two aces at 11
// always would, so at most one does.
inline constexpr int kSoftAceBonus = 10;

// A hand's best total, and whether an ace counts 11 in it (a soft hand).
struct HandTotal {
    int total = 0;
    bool soft = false;
};
// The best total of a hand from its hard total (every ace 1) and whether it holds an ace: the
// one rule every part of the program counts aces by.
constexpr HandTotal TotalFromHard(int hardTotal, bool hasAce) {
    if (hasAce && hardTotal + kSoftAceBonus <= kBlackjack) {
        return {hardTotal + kSoftAceBonus, true};
    }
    return {hardTotal, false};
}
HandTotal BestTotal(const CardSet& hand);

// Sum of the card values with every ace counted 1.
int HardTotal(const CardSet& player);
// Sum of the card values with the first ace counted 11 and every later ace 1. It is never
// reduced, so it may exceed 21; callers compare it with the hard total to tell soft hands.
int SoftTotal(const CardSet& player);
// The hard-table row total: aces count 11 unless that busts the hand, totals below 8 are
// raised to 8 and totals above 17 are capped at 17. A hand that had to count its aces as 1
// is not raised again, so two aces give 2.
int RowTotal(const CardSet& player);

} // namespace tabrovo
