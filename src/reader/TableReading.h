#pragma once

#include "image/Geometry.h"
#include "strategy/CardSet.h"
#include "strategy/OfferedButtons.h"

#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// One reference compared with the captured game area at its place, by the reader's measure:
// every pixel of the reference (but its mask colour) within `tolerance` (straight-line RGB
// distance) of the pixel under it.
struct ReferenceCheck {
    // What the reference shows, in the user's words ("Hit button", "rank 6 (black)").
    std::string name;
    int id = 0;
    // The reference's top-left pixel in the captured area, and its size.
    Point place;
    Size size;
    double tolerance = 0;
    // The worst pixel's distance, and how many of the compared pixels lie beyond tolerance; on
    // a resampled picture, the root mean square over all its pixels, and no pixel counted.
    double distance = 0;
    int differing = 0;
    int compared = 0;
    bool matched = false;

    friend bool operator==(const ReferenceCheck&, const ReferenceCheck&) = default;
};

// A card as the reader read it, with the checks that read it.
struct CardFinding {
    // As the log names it: "10H", "AS", "??" face down.
    std::string text;
    ReferenceCheck rank;
    // The suit reference that matched, or the closest one when none did (the card is then
    // taken for clubs).
    std::optional<ReferenceCheck> suit;

    friend bool operator==(const CardFinding&, const CardFinding&) = default;
};

// How a reading came to what it read, for a user who asks: every reference compared at its
// place (a scan along a hand's strip is summed up by the hand's cards instead) and the checks
// that read each card. Made only when asked for; it costs a few milliseconds a reading.
struct ReadingNotes {
    std::vector<ReferenceCheck> checks;
    std::vector<CardFinding> dealer;
    std::vector<CardFinding> player;
    std::vector<CardFinding> aside;

    friend bool operator==(const ReadingNotes&, const ReadingNotes&) = default;
};

// The game's screens a picture can show.
enum class GameScreenKind {
    // Nothing the reader knows (a screen on its way in, or something over the game).
    Unknown,
    Table,
    LetsPlay,
    Ok,
    ScorePanel,
    LowerScorePanel,
    EndPanel,
    SideBet,
};

// How a picture was read: pixel for pixel against the references, or, where the desktop
// resampled the game on its way to the screen, by similarity to the references drawn alike.
enum class ReadingPath { Exact, Resampled };

// One picture of the game read: which screen it shows and everything on it. A value: made
// once by the reader, the same whoever asked for it, and changed by nobody after.
struct TableReading {
    ReadingPath path = ReadingPath::Exact;
    // Every place looked at was told for sure. A reading by similarity in which some place lay
    // between "there" and "not there" is not certain, and nothing of it may be acted on: a
    // control that cannot be told is not a control that is absent.
    bool certain = true;
    GameScreenKind screen = GameScreenKind::Unknown;
    // The Auto Deal switch shows switched on.
    bool autoDealOn = false;
    // The insurance offer lies over the table.
    bool insuranceOffer = false;
    // The game's anchor lies where the game was found: the picture shows the game in place.
    bool anchorShown = false;
    // The table's cards and buttons: read on the table with its anchor in place, and under the
    // insurance offer.
    bool tableRead = false;
    CardSet player;
    CardSet dealer;
    // The hand set aside after a split, which the table shows right of the player's strip (its
    // cards closer together); empty when there is none.
    CardSet aside;
    OfferedButtons buttons;
    // The chip selected, from 1 (the 10 chip) to 5 (the 250 chip); 0 where no table was read.
    int chipLevel = 0;
    // On a score panel or the end panel: the tokens it shows (0 while a panel still draws).
    int score = 0;
    // How the reading came to it; empty unless notes were asked for.
    ReadingNotes notes;

    // Deal, Hit or Stand is offered: the table waits for the player.
    bool ActionAvailable() const { return buttons.deal || buttons.hit || buttons.stand; }
    // The reading without its notes: what was read, whoever asked.
    TableReading WithoutNotes() const {
        TableReading reading = *this;
        reading.notes = {};
        return reading;
    }

    friend bool operator==(const TableReading&, const TableReading&) = default;
};

// A hand as the game's own log names it: rank and suit letter ("10H", "AS"), "??" face down.
std::string HandText(const CardSet& hand);

} // namespace tabrovo
