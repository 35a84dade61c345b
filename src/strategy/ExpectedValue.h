#pragma once

#include "strategy/CardSet.h"
#include "strategy/Strategy.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tabrovo {

// Whether a hand of five cards stands: the player's hand ends when it reaches five cards,
// and the dealer stops drawing at five cards whatever the total.
enum class FiveCardRule { Off, On };

// What the dealer does with a soft 17.
enum class DealerSoft17 { Stands, Hits };

// The rules the expected values are computed for.
struct Rules {
    int decks = 6;
    DealerSoft17 soft17 = DealerSoft17::Stands;
    FiveCardRule fiveCardRule = FiveCardRule::On;
    // How many hands one round may grow to by splitting: 2 is one split, 4 lets a pair that
    // comes again be split again up to four hands. Aces are split once only whatever this
    // says, and each split ace gets one card.
    int maxHands = 2;
    bool doubleAfterSplit = true;
    // What a blackjack (two cards of an unsplit hand) pays for one bet.
    double blackjackPays = 1.5;

    // The table the program plays: six decks, S17, one split, double after it, 3 to 2, the
    // five-card rule.
    static Rules Table();
    // The rules most published figures assume: six decks, S17, double after split, splits
    // to four hands (aces once), 3 to 2, no surrender, no five-card rule.
    static Rules Reference();
};

// The expected return, in bets, of each play for one hand against one dealer up card.
// Double and split are there only when the hand may make them.
struct PlayValues {
    double stand = 0.0;
    // Empty when the hand may not draw (five cards under the five-card rule).
    std::optional<double> hit;
    std::optional<double> doubleDown;
    std::optional<double> split;

    // The play with the highest value; on a tie the earlier of stand, hit, double, split.
    Play Best() const;
    double BestValue() const;
    // The value of one play, empty when the hand may not make it.
    std::optional<double> ValueOf(Play play) const;
};

// What a strategy is told about a hand when it has to choose a play.
struct HandSituation {
    // The hand in the program's card ranks (suits unset); the dealer's up card likewise.
    const CardSet& player;
    const Card& upCard;
    bool doubleAllowed = false;
    bool splitAllowed = false;
};
// A strategy: the play for a hand. A double or split it chooses when the hand may not make
// it is taken as a hit, as the program does with a double the table does not offer.
using PlayChooser = std::function<Play(const HandSituation&)>;

// The program's own basic strategy (Decide without the count), as a PlayChooser.
PlayChooser ProgramBasicStrategy();

// A total-dependent basic strategy: one play per hand class and dealer card. Two-card hands
// read the first tables (pairs first when a split is allowed, then hard or soft totals); a
// hand of three or more cards reads the hit-or-stand table of its total.
struct BasicStrategyTable {
    // [total][dealer column]; totals index 0..21, dealer column 0..9 as in the strategy
    // tables (column 8 a ten, column 9 an ace).
    using Grid = std::array<std::array<Play, 10>, 22>;
    Grid hardTwoCards{};
    Grid softTwoCards{};
    Grid hardMore{};
    Grid softMore{};
    // [pair card value 2..11][dealer column]: Split, or the pair's play when not split.
    std::array<std::array<Play, 10>, 12> pairs{};

    PlayChooser Chooser() const;
};

// Exact expected values of every play, by a recursive calculation over the shoe.
//
// What each value is conditioned on: the shoe is the full shoe less the player's cards and
// the dealer's up card, and the dealer is known to have no blackjack (the table looks at once
// with a ten up, and after insurance with an ace up, and a dealer blackjack ends the round
// before the player acts). That knowledge is applied exactly: the dealer's hole card is drawn
// from the shoe without the card that would make a blackjack, and every card the player draws
// is weighted by the chance that the hole card is still not that card once it is gone. Every
// later card the player draws is removed from the shoe before the next one and before the
// dealer plays, so the values depend on the exact cards of the hand, and the play after a hit
// is the best for the exact cards then held.
//
// A split is the one approximation, and the usual one in published tables: each split hand
// is valued alone from the shoe less both cards of the pair (and its own cards), ignoring the
// cards the other hand draws. When resplits are allowed, a hand that draws the pair card
// again is resplit when that is worth more than playing it on, and the chance of drawing it is
// taken from the same shoe each time.
//
// The calculator memoises what it computes; it is not safe to use from two threads at once.
class ExpectedValueCalculator {
public:
    explicit ExpectedValueCalculator(const Rules& rules);
    ~ExpectedValueCalculator();
    ExpectedValueCalculator(const ExpectedValueCalculator&) = delete;
    ExpectedValueCalculator& operator=(const ExpectedValueCalculator&) = delete;

    const Rules& GetRules() const;

    // The values of the plays for a hand of one round, against the dealer's up card. A hand of
    // two cards may double, and split when both cards have the same rank; a longer hand may
    // only stand or hit. Empty, with a warning logged, for a hand the rules cannot produce (a
    // card that is not a known rank, a busted hand, or cards the shoe does not hold).
    std::optional<PlayValues> Values(const CardSet& player, const Card& upCard);

    // The same for one hand of a split pair: `pairCard` is the card that went to the other
    // hand. Such a hand may double (when the rules allow it after a split) and, with room for
    // another hand, split again.
    std::optional<PlayValues> SplitHandValues(const CardSet& hand, const Card& pairCard,
                                              const Card& upCard, int handsInPlay);

    // The expected return of insurance (half a bet, paying 2 to 1) against an ace, for the
    // player's two cards; empty when the up card is not an ace or the hand is not valid.
    std::optional<double> InsuranceValue(const CardSet& player, const Card& upCard);

    // The expected return of a round, in initial bets, when every hand is played the best way
    // for its exact cards (insurance declined).
    double OptimalReturn();
    // The expected return of a round when a strategy makes every decision (insurance
    // declined).
    double StrategyReturn(const PlayChooser& strategy);
    // The total-dependent basic strategy for these rules: for each hand class and dealer card,
    // the play with the highest value summed over the two-card hands of that class, weighted
    // by how often they are dealt (the play after a hit being the best for the exact cards).
    BasicStrategyTable DeriveBasicStrategy();

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace tabrovo
