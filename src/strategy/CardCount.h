#pragma once

#include "strategy/CardSet.h"

#include <cstdint>

namespace tabrovo {

// Whether the game's Deal button was on the table in a reading. Its presence is how the
// count tells a finished round from one still being played.
enum class DealButton { Hidden, Visible };

// The Hi-Lo running count over the rounds seen since the last reset. Cards of the round in
// play count through pendingCount and are recomputed from the table at every reading; when
// a finished round is seen they move into committedCount once. The count is a running
// count only: it is never divided by decks or cards left.
class CardCount {
public:
    std::int32_t committedCount = 0;
    std::int32_t pendingCount = 0;
    // A round has been seen in progress and not committed yet.
    bool roundOpen = true;

    void ResetCount();
    void ComputePendingCount(const CardSet& player, const CardSet& dealer);
    void CommitCount(const CardSet& player, const CardSet& dealer);
    int RunningCount() const { return committedCount + pendingCount; }

    // The bookkeeping after each reading of the table, once both hands are filled and the
    // Deal button has been looked for. A round only commits when the dealer shows at least
    // two cards; otherwise its cards stay pending until the next reading recomputes them.
    void RecordReading(const CardSet& player, const CardSet& dealer, DealButton deal);
};

} // namespace tabrovo
