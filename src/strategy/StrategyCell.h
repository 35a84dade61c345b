#pragma once

#include "strategy/CardSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tabrovo {

// A cell of the strategy tables: a row (a hard total, a soft hand, a pair) against the dealer's
// up card. Its name ("hard 16 v 10", "soft A,7 v 9", "pair 8,8 v A") is how the history stores
// it and the windows show it; the name is made and read here only.
struct StrategyCell {
    enum class Row { Hard, Soft, Pair };
    Row row = Row::Hard;
    // The hard row's total; the soft row's other card (A,7: 7); the pair's card (11 for aces).
    int value = 0;
    // The dealer's up card, 2 to 11 (11 an ace, 10 any ten).
    int up = 0;

    friend bool operator==(const StrategyCell&, const StrategyCell&) = default;
};

// The cell the strategy reads for a hand against an up card: a pair of the same rank first,
// then a soft hand of 13 to 21, then the best total.
StrategyCell CellOf(const CardSet& player, const Card& upCard);

// "hard 16", "soft A,7", "pair 8,8".
std::string RowName(const StrategyCell& cell);
// "hard 16 v 10".
std::string CellName(const StrategyCell& cell);
// The cell a name gives; none for any other text (an insurance decision's, a damaged one).
std::optional<StrategyCell> ParseCell(std::string_view name);
// Where the row lies in the tables' order: hard rows, then soft, then pairs, each by value.
std::pair<int, int> RowOrder(const StrategyCell& cell);

} // namespace tabrovo
