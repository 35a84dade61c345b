#pragma once

#include "history/HistoryRecords.h"

namespace tabrovo::bench {

// The cells the user plays against the advice now and then.
inline constexpr const char* kTypicalCells[] = {"hard 16 v 10",  "hard 12 v 3", "soft A,7 v 9",
                                                "pair 8,8 v 10", "hard 11 v A", "hard 13 v 2",
                                                "soft A,6 v 2",  "pair 9,9 v 7"};

// A round as a long evening gives them: mostly auto-play, every fifth by the user, every
// twentieth a mistake of the user's, a split now and then.
inline RoundRecord TypicalRound(int i, HistoryTime time) {
    RoundRecord round;
    round.time = time;
    round.hands = {{{10, Suit::kHearts}, {6, Suit::kSpades}, {Rank::kKing, Suit::kClubs}}};
    if (i % 40 == 0) {
        round.hands = {{{8, Suit::kHearts}, {3, Suit::kClubs}}, {{8, Suit::kSpades}, {9, 2}}};
    }
    round.dealer = {{Rank::kTen, Suit::kClubs}, {7, Suit::kDiamonds}};
    round.runningCount = i % 11 - 5;
    round.advice = Play::Hit;
    round.cell = kTypicalCells[i % 8];
    round.actor = i % 5 == 0 ? Actor::User : Actor::Auto;
    round.actions = {Play::Hit};
    round.outcome = i % 3 == 0 ? Outcome::Win : Outcome::Bust;
    round.resultBets = i % 3 == 0 ? 1.0 : -1.0;
    round.bet = 10;
    if (i % 20 == 0) {
        round.actor = Actor::User;
        round.actions = {Play::Stand};
        round.mistakes = {{round.cell, Play::Hit, Play::Stand, 0.03 + i % 7 * 0.01}};
    }
    return round;
}

} // namespace tabrovo::bench
