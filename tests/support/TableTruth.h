#pragma once

#include "strategy/CardSet.h"
#include "strategy/Strategy.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tabrovo::test {

// What the practice table's own log (and a recorded scene's truth) says of a table, read as
// the strategy takes it.

// A hand as the page names its cards ("10H", "AS", "??" face down). Suits do not matter to
// the strategy and are left as clubs.
CardSet Hand(const nlohmann::json& names);
// The same with the suits the page names, as the board reads them.
CardSet SuitedHand(const nlohmann::json& names);
// A card by the page's name for it, and back ("10H", "??").
std::string PageName(const Card& card);

// Whether the cards are a blackjack: two cards worth 21.
bool Blackjack(const std::vector<std::string>& names);

// The page's control that makes the play ("hit", "stand", "double", "split").
const char* PlayControl(Play play);

// Whether the table the page logged shows this button.
bool Offers(const nlohmann::json& table, const char* button);

// The cards as the program names them in its log and its diagnosis ("9H 10S ??").
std::string CardNames(const nlohmann::json& names);

// The play the strategy makes at this table without a count, among the buttons it offers
// ("deal" where Deal is the only one).
std::string StrategyAdvice(const nlohmann::json& table);

// One round as the page's log tells it.
struct PageRound {
    // Each hand's cards as the table last showed them, and the dealer's final cards.
    std::vector<std::vector<std::string>> hands;
    std::vector<std::string> dealer;
    // Every decision in order: "hit", "stand", "double", "split", "insurance" (taken) or
    // "no-insurance" (the offer answered by a play). A play that answered the offer is not
    // made when a blackjack then ends the round.
    std::vector<std::string> actions;
    // The game's result of each hand: "win", "blackjack", "push", "lose" or "bust".
    std::vector<std::string> results;
    // The chip the round was dealt with.
    int bet = 0;
    // The page's events the round spans: its first table with cards, and the event after its
    // last result.
    std::size_t firstEvent = 0;
    std::size_t endEvent = 0;
};

// The rounds of the page's log that the game settled, in order. A round begins with the first
// table of dealt cards after one without, or after a press of Deal.
std::vector<PageRound> PageRounds(const std::vector<nlohmann::json>& events);

// Whether a decision kept as `kept` where the page made `truth` is one the readings cannot
// tell apart in this round: a hit and a double that ended a hand on 21 or a bust, and
// insurance taken or declined when a blackjack ended the round at once.
bool LookAlike(const std::string& kept, const std::string& truth, const PageRound& round);

} // namespace tabrovo::test
