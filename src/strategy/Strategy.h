#pragma once

#include "strategy/CardSet.h"
#include "strategy/Play.h"
#include "strategy/StrategyTables.h"

#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// The board's copies of the options that steer the decision.
struct StrategyOptions {
    // Use the count-index tables instead of basic strategy.
    bool cardCount = false;
    // Look only a pair of aces up in the pairs table; other pairs play as hard totals.
    bool splitAAOnly = false;
    // Take insurance whatever the count.
    bool buyInsurance = false;

    friend bool operator==(const StrategyOptions&, const StrategyOptions&) = default;
};

// Why a decision came out as it did, for a user who asks: the table and cell that gave the
// play, and every rule that changed it afterwards, in words.
struct DecisionTrace {
    // "hard", "soft" or "pairs"; empty when no table was looked up.
    std::string table;
    // Basic strategy, or the count-index tables.
    bool countTable = false;
    // The row as the tables name it ("16", "A,7", "8,8") and the dealer's column ("10", "A").
    std::string row;
    std::string column;
    // The cell as the table holds it: a letter, or "N L1L2" for a count-index cell.
    std::string cell;
    std::vector<std::string> notes;

    friend bool operator==(const DecisionTrace&, const DecisionTrace&) = default;
};

// The play for the player's hand against the dealer's leftmost card: always Hit, Stand,
// DoubleDown or Split. It answers Stand when the dealer shows no card, or a card that is
// not in the tables (face down). Doubling is only offered on two cards; a double chosen for
// a longer hand becomes a hit. A trace, when given, is filled with the reason.
Play Decide(const CardSet& player, const CardSet& dealer, int runningCount,
            const StrategyOptions& options, DecisionTrace* trace = nullptr);

// Decide for a table that may not offer every play: a pair whose Split is not offered plays by
// its totals (aces, looked up only as a pair, hit as a soft 12), and a double that is not
// offered is a hit, as a double on three cards is.
Play DecideOffered(const CardSet& player, const CardSet& dealer, int runningCount,
                   const StrategyOptions& options, bool splitOffered, bool doubleOffered,
                   DecisionTrace* trace = nullptr);

// The play of one count-table cell at the given running count: a one-letter cell is its
// letter; "N L1L2" gives L2 when the count is above N, else L1. A malformed cell, which the
// built-in tables never hold, answers Stand.
Play ResolveEntry(CountCell cell, int runningCount);

// Insurance is taken when the user always wants it or the count is 3 or more.
bool InsuranceWanted(int runningCount, const StrategyOptions& options);

// The chip level the count bets when counting is on: 0 (the 10 chip) up to a count of 1,
// 1 (the 25 chip) from 2 to 5, 2 (the 50 chip) from 6.
int CountBetLevel(int runningCount);

} // namespace tabrovo
