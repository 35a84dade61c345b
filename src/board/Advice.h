#pragma once

#include "board/Board.h"
#include "reader/TableReading.h"
#include "strategy/Move.h"
#include "strategy/Strategy.h"

#include <optional>
#include <string>
#include <string_view>

namespace tabrovo {

// The advice's moves: marker in the board view, point to click in the game.
inline constexpr Move kBetMoves[5] = {
    {102, 136, 223, 286}, {102, 136, 268, 293}, {102, 136, 288, 252},
    {102, 136, 318, 293}, {102, 136, 362, 284},
};
inline constexpr Move kDealMove{136, 154, 348, 346};
inline constexpr Move kHitMove{70, 154, 238, 346};
inline constexpr Move kStandMove{136, 154, 348, 346};
inline constexpr Move kDoubleMove{22, 144, 134, 288};
inline constexpr Move kSplitMove{184, 144, 448, 288};

// What the board is told of the round so far, beside the table: the game allows one split a
// round, and a random bet is drawn once for a deal and kept while the program only advises.
struct RoundState {
    // A split was pressed in the round being played: a pair that comes again is played by its
    // totals (its Split button is gone, and a split advised again would press nothing).
    bool splitMade = false;
    // The chip level (1 to 5) drawn for the option Bet Value: random.
    int randomBet = 1;
};

// The advice for one table: the chip to bet and Deal, or the play of the hand in play.
struct Advice {
    // The moves in the order they are pressed, and the game's names of their controls.
    MoveList moves;
    std::vector<std::string> controls;
    // The chip level chosen, 0 (the 10 chip) to 4 (the 250 chip); -1 for none.
    int chosenBetLevel = -1;
    std::string betReason;
    // The play chosen for the hand, with the table cell and rules that gave it.
    std::optional<Play> play;
    DecisionTrace decision;

    friend bool operator==(const Advice&, const Advice&) = default;
};

// Whether the advice for this table draws on the random bet: a deal offered (or dealt by the
// game itself) with the option Bet Value: random, and no count to bet by.
bool UsesRandomBet(const TableReading& table, const PlaySettings& settings);

// Whether the advice says why: the decision's trace (table, cell, rules) is for a user who
// asks, and costs its words at every reading otherwise.
enum class Explain { No, Yes };

// The advice for `table`, read as the table (its anchor in place), at the running count with
// the options: a pure function of its arguments. With Explain::Yes its decision holds the trace.
Advice Advise(const TableReading& table, int runningCount, const PlaySettings& settings,
              const RoundState& round, Explain explain = Explain::No);

// The game's name of the control a move presses, as the log gives it; Deal and Stand lie in
// one place, which the table shows one of at a time.
std::string_view ControlName(const Move& move, bool dealShown);

} // namespace tabrovo
