#pragma once

#include "strategy/CardSet.h"

#include <initializer_list>

namespace tabrovo::test {

// A hand from ranks, left card first; suits do not matter to the decision.
inline CardSet Hand(std::initializer_list<int> ranks) {
    CardSet hand;
    for (const int rank : ranks) {
        hand.Add(Card{rank, Suit::kHearts});
    }
    return hand;
}

inline constexpr int J = Rank::kJack;
inline constexpr int Q = Rank::kQueen;
inline constexpr int K = Rank::kKing;
inline constexpr int A = Rank::kAce;
inline constexpr int kDown = Rank::kFaceDown;

} // namespace tabrovo::test
