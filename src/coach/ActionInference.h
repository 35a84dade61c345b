#pragma once

#include "coach/TableObservation.h"
#include "strategy/CardSet.h"
#include "strategy/Play.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// How sure an inference is.
enum class Certainty {
    // Nothing else explains the readings, however many presses fell between two of them.
    Certain,
    // The only explanation with the fewest presses; another one needs a reading to have been
    // missed between two presses (a hit and a stand look like a double when the table was not
    // read between them).
    Probable,
    // Explanations with the fewest presses disagree: the readings cannot tell.
    Uncertain,
};

// One inferred decision and the table it was made at.
struct InferredAction {
    // The action; when uncertain, the first of the candidates; none when the readings missed
    // what happened.
    std::optional<Play> action;
    Certainty certainty = Certainty::Uncertain;
    // Every action the readings allow at this point: one unless uncertain, empty when nothing
    // is known.
    std::vector<Play> candidates;
    // The hand the decision was made on, in screen order. Empty when a card of it was never
    // seen (a hand that ended while the other hand of a split was shown).
    CardSet player;
    Card upCard;
    // Whether the table offered Double and Split for this decision.
    bool doubleOffered = false;
    bool splitOffered = false;
    // 0 for an unsplit hand; 1 or 2 for the first or second hand of a split.
    int handNumber = 0;
    // The round, counting the rounds this inference has seen from 1.
    int round = 0;
    // The number of the last reading before the decision (readings count from 0), so that the
    // caller can look up the running count the advice was given with.
    int tableReading = 0;
    // Why the action is not certain, in words; empty when it is.
    std::string note;

    bool HandSeen() const { return player.GetCount() > 0; }
};

// Infers the user's decisions from the readings of the table, one reading after another.
//
// Each new reading is explained by the shortest sequences of presses (up to a few) that lead
// from the table as last read to the table as now read, under the table's rules: a hit adds a
// card and ends the hand at 21, on a bust or at five cards; a double adds one card and ends the
// hand; a split makes two hands of one card of the pair each and deals each a card (split aces
// take one card each and end the player's turn); a stand ends the hand; the first decision
// against an ace answers the insurance offer, and then a dealer's blackjack ends the round
// before the decision is played. Cards drawn into a hand the readings never show stay unknown.
// Where readings were missed, every explanation that fits is kept as a hypothesis until later
// readings rule it out, so that a claim is certain only when every hypothesis agrees with it.
//
// What the readings cannot tell: taking insurance shows only as the offer gone with the hand
// unchanged, so when a blackjack ends the round at the first decision, taken and declined look
// the same; and a hit that reaches 21 or busts a two-card hand looks like a double. After a split
// the hand not in play lies set aside with every card it took, and each reading shows it too.
class ActionInference {
public:
    ActionInference();
    ~ActionInference();
    ActionInference(const ActionInference&) = delete;
    ActionInference& operator=(const ActionInference&) = delete;

    // Takes the next reading and returns the decisions it made known, in the order they were
    // made. A reading equal to the one before changes nothing.
    std::vector<InferredAction> Observe(const TableObservation& table);

    // Every decision inferred so far.
    const std::vector<InferredAction>& Actions() const;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace tabrovo
