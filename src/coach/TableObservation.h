#pragma once

#include "strategy/CardSet.h"
#include "strategy/OfferedButtons.h"

namespace tabrovo {

// What one reading of the table shows, as the board reads it: the hand in play, the hand set
// aside after a split (waiting its turn, or played), the dealer's cards with the hole card face
// down until it is turned, the buttons, whether the insurance offer covers the table, and the
// chip chosen for the next deal.
struct TableObservation {
    CardSet player;
    CardSet dealer;
    CardSet aside;
    OfferedButtons buttons;
    bool insuranceShown = false;
    int chip = 0;

    friend bool operator==(const TableObservation&, const TableObservation&) = default;
};

// How a reading stands in a round.
enum class TableStage {
    // No hand on the table (a new game, before its first deal).
    Empty,
    // Cards are moving and no button is offered: a deal, or the cards of a split.
    Busy,
    // The user is asked for a decision: Hit and Stand are offered.
    Decision,
    // The player's part of the round is over: the hole card is turned or Deal is offered.
    Over,
};

TableStage StageOf(const TableObservation& table);

// Whether the dealer's cards hold a face-down card.
bool HoleCardDown(const CardSet& dealer);

} // namespace tabrovo
