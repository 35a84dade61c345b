#pragma once

#include "coach/ActionInference.h"
#include "coach/Grader.h"
#include "coach/TableObservation.h"
#include "history/HistoryRecords.h"
#include "strategy/Strategy.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tabrovo {

// One reading of the table as the board hands it over: what it showed, and what the advice
// was given with.
struct TableReport {
    TableObservation table;
    std::int32_t runningCount = 0;
    StrategyOptions options;
    // Auto-play was on when the table was read.
    Actor actor = Actor::User;
    HistoryTime time;
};

// What one reading made known.
struct KeptReading {
    // Each decision inferred, graded against the advice for its table (auto-play's too).
    std::vector<Grade> grades;
    // Rounds that ended with this reading, whole.
    std::vector<RoundRecord> rounds;
};

// The count and options a reading's advice was given with.
struct AdvisedWith {
    std::int32_t runningCount = 0;
    StrategyOptions options;
};
// Grades one decision with the count and the options its table's advice was given with. A
// decision whose advice is not known (`advised` null) is not graded, rather than graded against
// a count and options no advice was given with; the log says so.
Grade GradeDecision(Grader& grader, const InferredAction& decision, const AdvisedWith* advised);

// The round in play, as far as it was read.
struct OpenRound {
    int firstReading = 0;
    HistoryTime time;
    std::vector<std::vector<Card>> hands;
    std::vector<Card> dealer;
    std::int64_t bet = 0;
    Actor actor = Actor::User;
    bool split = false;
    // The pair's second card, which begins the second hand of a split.
    Card pairCard;
    // The second hand of a split as the table shows it set aside while the first is in play.
    std::vector<Card> waiting;
    std::vector<Grade> grades;
    // The round's last reading.
    TableObservation last;
};

// Turns the readings of the table into rounds for the history: the cards of each hand as
// last read, the dealer's, the bet, who played, every decision and its grade, the outcome
// and its result in bets.
//
// A round starts with the first reading of dealt cards and ends when the table says it is
// over (Deal offered again), when a new deal shows without that, or when the caller closes it
// (the game's end, the session's end). Decisions are inferred by ActionInference and belong
// to the round whose readings they were made between. Not thread-safe: one thread feeds it.
class RoundKeeper {
public:
    explicit RoundKeeper(Grader& grader);

    KeptReading Observe(const TableReport& report);
    // Ends the round in play, if any, as far as it was seen.
    std::optional<RoundRecord> Close();

private:
    void Start(const TableReport& report, int number);
    void Follow(const TableObservation& table);
    void FollowAside(const TableObservation& table);
    std::optional<RoundRecord> Finish();
    void Attribute(const std::vector<InferredAction>& decisions, KeptReading& kept);

    Grader& grader_;
    ActionInference inference_;
    int readings_ = 0;
    // The count and options each reading of the open round (and the one before it) was
    // advised with, by reading number.
    std::map<int, AdvisedWith> advisedWith_;
    std::optional<OpenRound> round_;
    // The table of the round that ended, until another deal shows.
    std::optional<TableObservation> ended_;
    // An empty table was read since the last round: whatever hand shows next is a new round's.
    bool cleared_ = false;
};

// The outcome of a round and its net result in bets: each hand against the dealer's final
// cards, a doubled hand at twice the stake, a blackjack paid 3 to 2 (not after a split), and
// insurance (half a bet) paid 2 to 1 against a dealer's blackjack.
struct Settlement {
    Outcome outcome = Outcome::Unknown;
    double resultBets = 0.0;
};
// `doubled` says for each hand whether it was doubled.
Settlement Settle(const std::vector<std::vector<Card>>& hands, const std::vector<Card>& dealer,
                  const std::vector<bool>& doubled, bool insuranceTaken);

} // namespace tabrovo
