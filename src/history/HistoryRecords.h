#pragma once

#include "strategy/Card.h"
#include "strategy/Play.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

// The history's clock: wall time, kept to the millisecond in the database.
using HistoryTime = std::chrono::system_clock::time_point;

// Who played a round: the program on auto-play, or the user by hand.
enum class Actor { Auto, User };

// How a round ended for the player; Mixed is a split whose hands ended differently.
enum class Outcome { Unknown, Win, Blackjack, Push, Loss, Bust, Mixed };

// One program run on one desktop. `options` is the settings in force, as text (the ini
// section), so that a later look can tell which rounds were played with counting on.
struct SessionRecord {
    // The database's id; filled when records are read back, ignored when written.
    std::int64_t id = 0;
    HistoryTime start;
    std::optional<HistoryTime> end;
    std::string desktop;
    std::string options;
};

// One game of the site: from Let's Play to its end-of-game panel. `tokens` is what the game
// won (positive) or lost (negative), as its panel said.
struct GameRecord {
    std::int64_t id = 0;
    std::int64_t sessionId = 0;
    HistoryTime start;
    std::optional<HistoryTime> end;
    std::int64_t score = 0;
    std::int64_t tokens = 0;
};

// A decision of the user's that was not the advice, priced by the expected values of the
// table's rules: `costBets` is what the taken play loses against the advised one, in bets.
struct Mistake {
    std::string cell;
    Play advised = Play::Stand;
    Play taken = Play::Stand;
    double costBets = 0.0;

    friend bool operator==(const Mistake&, const Mistake&) = default;
};

// One round as the board read and played it.
struct RoundRecord {
    std::int64_t id = 0;
    std::int64_t gameId = 0;
    std::int64_t sessionId = 0;
    HistoryTime time;
    // Each of the player's hands (more than one after a split), and the dealer's cards, as
    // read from the screen.
    std::vector<std::vector<Card>> hands;
    std::vector<Card> dealer;
    std::int32_t runningCount = 0;
    // The advice at the round's first decision and the strategy cell it came from, such as
    // "hard 16 v 10", "soft A,7 v 9" or "pair 8,8 v 10"; no advice when the round needed no
    // decision (a dealt blackjack).
    std::optional<Play> advice;
    std::string cell;
    Actor actor = Actor::Auto;
    // Every decision taken, in order; each is one decision for the user's accuracy.
    std::vector<Play> actions;
    Outcome outcome = Outcome::Unknown;
    // The round's net result in bets (a won double is +2, a blackjack +1.5) and the bet in
    // tokens.
    double resultBets = 0.0;
    std::int64_t bet = 0;
    // The user's decisions that were not the advice; always empty on auto-play.
    std::vector<Mistake> mistakes;
};

// Names as the database, the CSV file and the command line write them.
std::string_view ActorName(Actor actor);
std::optional<Actor> ActorFromName(std::string_view name);
std::string_view OutcomeName(Outcome outcome);
std::optional<Outcome> OutcomeFromName(std::string_view name);

// Cards as text: rank (2..10, J, Q, K, A, or ? for a face-down card) and suit letter (d, h, s,
// c; none when the suit was not read), separated by spaces: "As 10h ?". Hands are separated
// by " | ". Parsing skips what it cannot read rather than guess.
std::string CardsText(const std::vector<Card>& cards);
std::vector<Card> ParseCards(std::string_view text);
std::string HandsText(const std::vector<std::vector<Card>>& hands);
std::vector<std::vector<Card>> ParseHands(std::string_view text);
// Actions as a comma-separated list of their names: "split,hit,stand".
std::string ActionsText(const std::vector<Play>& actions);
std::vector<Play> ParseActions(std::string_view text);

// Milliseconds since the epoch, as the database stores time, and back.
std::int64_t ToMilliseconds(HistoryTime time);
HistoryTime FromMilliseconds(std::int64_t milliseconds);
// "2026-01-05T14:03:07.250Z": UTC, for files other programs read.
std::string IsoTime(HistoryTime time);

} // namespace tabrovo
