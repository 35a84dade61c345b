#pragma once

#include "TableTruth.h"
#include "strategy/CardSet.h"
#include "strategy/Strategy.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tabrovo::e2e {

using test::Hand;
using test::Offers;
using test::PlayControl;

// What the page's truth log says of the plays made on it.
struct PlayJudgement {
    int plays = 0;
    // Plays that were not the strategy's for the table shown, described.
    std::vector<std::string> wrong;
    // Presses that hit no control of the page.
    int pressesOutside = 0;
};

// Judges every hit, stand, double and split press against the strategy for the table the
// page showed just before it, up to event `endEvent`. No count; a play whose button the table
// does not offer is made by the totals (a pair after a split or without the tokens for one
// as any hand, a double as a hit).
PlayJudgement JudgePlays(const std::vector<nlohmann::json>& events,
                         std::size_t endEvent = static_cast<std::size_t>(-1));

// What the page's log says of the bets made with counting on.
struct BetJudgement {
    int deals = 0;
    // Deals with another chip than the count bets, described.
    std::vector<std::string> wrong;
    // Whether Auto Deal was switched off before the first judged deal.
    bool autoDealOffFirst = false;
};

// The tables the program's log says it read ("table read: dealer [..] player [..] ..."), each
// as the key TableKey gives the page's table of the same cards.
std::set<std::string> TablesReadInLog(const std::vector<std::string>& log);
std::string TableKey(const nlohmann::json& table);

// Replays the Hi-Lo count over the tables the page showed and the board read (not one it
// answered as a special screen; with `read`, only those the program logged as read, since a
// loaded machine may miss a table shown briefly; reset when a score panel is continued) and
// judges the chip of each deal pressed at event `firstEvent` or later.
BetJudgement JudgeCountedBets(const std::vector<nlohmann::json>& events, std::size_t firstEvent = 0,
                              const std::set<std::string>* read = nullptr);

// The page's running count (Hi-Lo) where its log now stands: every card the game's finished
// rounds showed (the dealer's, the hand in play's and a hand set aside after a split), and the
// cards of the round in play that show; the game starts with a new shoe.
int PageRunningCount(const std::vector<nlohmann::json>& events);

// The running count the program logged with each finished round it read ("table read: ...
// count N advice deal") against the page's own account: the Hi-Lo sum of every card the page
// showed in that game, up to and including that round (the dealer's, the hand in play's and a
// hand set aside after a split), the game starting with a new shoe.
struct CountJudgement {
    // Finished rounds the program read and logged.
    int rounds = 0;
    // Rounds whose logged count is not the page's, described.
    std::vector<std::string> wrong;
};
CountJudgement JudgeRunningCounts(const std::vector<nlohmann::json>& events,
                                  const std::vector<std::string>& log);

} // namespace tabrovo::e2e
