/*
 * Values blackjack plays exactly by recursing over a shoe kept as counts of card values 1..10,
 * with playing values taken given that the dealer has no blackjack. Engine holds the rules, the
 * full shoe and three memo maps: dealer final-total chances, stand and hit values per hand, and
 * one strategy's own values, which StrategyReturn clears before and after each run. Values gives a
 * hand's stand, hit, double and split returns, Split chains resplits through a table of pending
 * hands, and Round weights every deal into a whole-round return. The public calculator turns
 * CardSets into value counts, rejects and logs impossible hands, and delegates to Engine.
 */
#include "strategy/ExpectedValue.h"

#include "base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace tabrovo {
namespace {

// Inside the calculation a card is its value 1..10, the ace being 1 and every ten-valued
// card 10; index 0 of a count array is unused.
constexpr int kAceValue = 1;
constexpr int kTenValue = 10;
constexpr int kValues = 11;
// The dealer stops at 17 or more, except on a soft 17 when the rules make the dealer hit it.
constexpr int kDealerStands = 17;
constexpr int kFiveCards = 5;
constexpr int kCardsPerValuePerDeck = 4;
// Ten, jack, queen and king, four of each.
constexpr int kTensPerDeck = 16;
// One past 21: every total over 21 lands in this single slot.
constexpr int kBust = 22;
constexpr int kLowestColumnValue = 2;
// Five bits a value in a packed hand: no hand under 22 holds more than 21 cards of a value.
constexpr int kBitsPerValue = 5;
// Ten values at five bits each fill bits 0..49 of a packed hand. The extra card, at most 10,
// therefore sits in bits 50..53, and the up card starts at bit 54.
constexpr int kExtraShift = 50;
// The split chain's table holds up to this many hands; no table allows more.
constexpr int kMostHands = 6;
constexpr int kUpShift = 54;

using Counts = std::array<int, kValues>;
// The dealer's final total: index 0..21 for a total that stood (below 17 only at five cards),
// kBust for a bust.
using DealerOutcome = std::array<double, kBust + 1>;

// Maps ranks 2..King to values, every rank from 10 up giving 10. A return of 0 marks a rank it
// does not know, and callers treat that as an unusable card.
int ValueOfRank(std::int32_t rank) {
    if (rank == Rank::kAce) {
        return kAceValue;
    }
    if (rank >= 2 && rank <= Rank::kKing) {
        return std::min(rank, kTenValue);
    }
    return 0;
}

// Ten-valued cards come back as rank 10, so a rebuilt hand never shows a face card.
std::int32_t RankOfValue(int value) {
    return value == kAceValue ? Rank::kAce : value;
}

// The dealer's column in the strategy tables for a card value.
int ColumnOf(int value) {
    // Up 2 gives column 0, up 10 column 8, and the ace the last column.
    return value == kAceValue ? kDealerColumns - 1 : value - kLowestColumnValue;
}

// The hole card that would give the dealer a blackjack with this up card, or 0.
int BlackjackHole(int up) {
    // An ace up needs a ten in the hole and a ten up needs an ace. Any other up card cannot make a
    // blackjack, so 0 means no hole card is excluded.
    if (up == kAceValue) {
        return kTenValue;
    }
    if (up == kTenValue) {
        return kAceValue;
    }
    return 0;
}

// A hand as counts of each value, with its hard total (aces 1) and number of cards.
struct Hand {
    // counts[0] stays 0. hard and cards are kept in step with counts by With, which is how every
    // hand in this file is grown.
    Counts counts{};
    int hard = 0;
    int cards = 0;

    bool Soft() const { return TotalFromHard(hard, counts[kAceValue] > 0).soft; }
    int Total() const { return TotalFromHard(hard, counts[kAceValue] > 0).total; }
    bool Bust() const { return hard > kBlackjack; }
    // Returns a grown copy and leaves the original as it was, so the recursion can branch many
    // ways from one hand.
    Hand With(int value) const {
        Hand more = *this;
        ++more.counts[value];
        more.hard += value;
        ++more.cards;
        return more;
    }
    // A pair means two cards with one value counted twice. It is judged by value only; callers
    // that care about ranks check them separately.
    bool IsPair() const {
        if (cards != 2) {
            return false;
        }
        return std::ranges::any_of(counts, [](int count) { return count == 2; });
    }
    // Returns 0 when no value is held twice. Every caller asks only after IsPair has held.
    int PairValue() const {
        for (int value = 1; value < kValues; ++value) {
            if (counts[value] == 2) {
                return value;
            }
        }
        return 0;
    }
    // Each value's count takes five bits, value 1 lowest, so an ace and a ten give 1 | 1 << 45.
    // The key ignores card order, so hands holding the same cards share memo entries.
    std::uint64_t Key() const {
        std::uint64_t key = 0;
        for (int value = 1; value < kValues; ++value) {
            key |= static_cast<std::uint64_t>(counts[value]) << ((value - 1) * kBitsPerValue);
        }
        return key;
    }
    CardSet ToCardSet() const {
        CardSet set;
        for (int value = 1; value < kValues; ++value) {
            for (int i = 0; i < counts[value]; ++i) {
                set.Add(Card{RankOfValue(value), Suit::kUnknown});
            }
        }
        return set;
    }
};

// Places the split's extra card and the up card above the hand's 50 bits. The same cards as a
// dealt hand (extra 0), as a split hand or against another up card therefore get different keys.
std::uint64_t NodeKey(const Hand& hand, int extra, int up) {
    return hand.Key() | static_cast<std::uint64_t>(extra) << kExtraShift |
           static_cast<std::uint64_t>(up) << kUpShift;
}

// NaN marks a memo value not computed yet. The isnan tests tell it apart from any real return,
// including 0.
double NotAvailable() {
    return std::numeric_limits<double>::quiet_NaN();
}

// The expected return of standing on `total` against the dealer's final totals.
double StandAgainst(const DealerOutcome& dealer, int total) {
    // A total over 21 loses the bet whatever the dealer does. Otherwise the hand wins against a
    // dealer bust or a lower total, loses to a higher one and pushes on an equal one. For example,
    // standing on 17 is worth P(bust) + P(final < 17) − P(18..21).
    if (total > kBlackjack) {
        return -1.0;
    }
    double value = dealer[kBust];
    for (int final = 0; final <= kBlackjack; ++final) {
        if (final < total) {
            value += dealer[final];
        } else if (final > total) {
            value -= dealer[final];
        }
    }
    return value;
}

} // namespace

// The table's rules are the default field values of Rules.
Rules Rules::Table() {
    return Rules{};
}

// The same as the table rules, but with the five-card rule off and at most four hands.
Rules Rules::Reference() {
    Rules rules;
    rules.fiveCardRule = FiveCardRule::Off;
    rules.maxHands = 4;
    return rules;
}

// Starts from standing, which is always valued, and switches only to a strictly better play. Ties
// therefore keep the earlier play in the order stand, hit, double, split, and an unoffered play is
// skipped.
Play PlayValues::Best() const {
    Play best = Play::Stand;
    double bestValue = stand;
    const auto consider = [&](Play play, const std::optional<double>& value) {
        if (value && *value > bestValue) {
            best = play;
            bestValue = *value;
        }
    };
    consider(Play::Hit, hit);
    consider(Play::DoubleDown, doubleDown);
    consider(Play::Split, split);
    return best;
}

double PlayValues::BestValue() const {
    // Best returns Stand or a play it saw valued, so the optional dereferenced here is always set.
    return *ValueOf(Best());
}

std::optional<double> PlayValues::ValueOf(Play play) const {
    switch (play) {
    case Play::Stand:
        return stand;
    case Play::Hit:
        return hit;
    case Play::DoubleDown:
        return doubleDown;
    case Play::Split:
        return split;
    // These plays are not valued by this calculator, so they fall through to no value.
    case Play::InsuranceTaken:
    case Play::InsuranceDeclined:
    case Play::FromHardTable:
        break;
    }
    return std::nullopt;
}

namespace {
// Whether the two cards of a pair of values have the same rank too: only those split (a jack
// and a queen do not).
enum class Ranks { Same, Different };
} // namespace

// dealer_ and nodes_ are never cleared between calls. They depend only on rules_ and full_, which
// stay fixed once the calculator's constructor has run.
class ExpectedValueCalculator::Engine {
public:
    explicit Engine(const Rules& rules) : rules_(rules) {
        // Fewer than one deck is treated as one. Six decks give 24 of each value 1..9 and 96 tens,
        // 312 cards in all.
        const int decks = std::max(rules.decks, 1);
        for (int value = 1; value < kValues; ++value) {
            full_[value] = kCardsPerValuePerDeck * decks;
        }
        full_[kTenValue] = kTensPerDeck * decks;
    }

    const Rules& GetRules() const { return rules_; }

    // Whether the shoe holds the hand, the extra card and the up card together.
    bool Fits(const Hand& hand, int extra, int up) const {
        // The up card and the split's other card leave the shoe along with the hand. A count above
        // the shoe's means the situation cannot occur, and callers reject it before valuing
        // anything.
        Counts used = hand.counts;
        ++used[up];
        if (extra != 0) {
            ++used[extra];
        }
        for (int value = 1; value < kValues; ++value) {
            if (used[value] > full_[value]) {
                return false;
            }
        }
        return true;
    }

    // Under the five-card rule, a hand of five cards may take no more.
    bool CanDraw(const Hand& hand) const {
        return rules_.fiveCardRule == FiveCardRule::Off || hand.cards < kFiveCards;
    }

    // The values of a hand's plays when it was dealt (split == false) or is one hand of a
    // split pair whose other card is `extra` and `handsInPlay` hands are on the table.
    PlayValues Values(const Hand& hand, int extra, int up, int handsInPlay,
                      Ranks ranks = Ranks::Same) {
        PlayValues values;
        // Stand is always valued. Hit is valued only while the hand may draw, and double only on
        // two cards, and for a split hand only when the rules allow doubling after a split.
        values.stand = Stand(hand, extra, up);
        if (CanDraw(hand)) {
            values.hit = Hit(hand, extra, up);
        }
        // A nonzero extra marks a split hand: it is the pair value, the card that went to the
        // other hand.
        const bool split = extra != 0;
        if (hand.cards == 2 && (!split || rules_.doubleAfterSplit)) {
            values.doubleDown = Double(hand, extra, up);
        }
        // A value pair of one rank may split while the table has room, but split aces are never
        // split again. The chain starts with one more hand in play.
        if (hand.IsPair() && ranks == Ranks::Same && handsInPlay < MaxHands(hand.PairValue()) &&
            !(split && hand.PairValue() == kAceValue)) {
            values.split = Split(hand.PairValue(), up, handsInPlay + 1, nullptr);
        }
        return values;
    }

    double Insurance(const Hand& hand, int up) const {
        // The hole card is drawn from the shoe without the hand and the ace up. One deck against
        // 5+6: 16 tens among 49 cards give 16/49 ≈ 0.327, and 0.327 − 0.673 × 0.5 ≈ −0.010 bets.
        const Counts shoe = ShoeAfter(hand, 0, up);
        const double tens = shoe[kTenValue];
        const double chance = tens / Size(shoe);
        // Half a bet that wins twice itself when the hole card is a ten.
        return chance * 1.0 - (1.0 - chance) * 0.5;
    }

    // The expected return of a round, given the value of a non-blackjack two-card hand once
    // the dealer is known to have no blackjack.
    template <typename HandValue>
    double Round(HandValue handValue) {
        // Each deal is the up card, then two player cards in either order. For one deck, a ten up
        // and 5+6, the weight is 16/52 × 4/51 × 4/50 × 2. Equal values are counted once, since
        // both orders give the same pair.
        double total = 0.0;
        const int all = Size(full_);
        for (int up = 1; up < kValues; ++up) {
            Counts shoe = full_;
            const double upChance = static_cast<double>(shoe[up]) / all;
            --shoe[up];
            const int left = all - 1;
            for (int first = 1; first < kValues; ++first) {
                for (int second = first; second < kValues; ++second) {
                    const double firstChance = static_cast<double>(shoe[first]) / left;
                    const int secondCount = shoe[second] - (first == second ? 1 : 0);
                    // A value the shoe cannot supply is skipped; secondCount has already taken
                    // away the first card when the two values match.
                    if (shoe[first] == 0 || secondCount <= 0) {
                        continue;
                    }
                    const double dealt = upChance * firstChance * secondCount / (left - 1) *
                                         (first == second ? 1.0 : 2.0);
                    const Hand hand = Hand{}.With(first).With(second);
                    total += dealt * RoundValue(hand, up, handValue);
                }
            }
        }
        return total;
    }

    // Every hand is played the best way, starting as the only hand on the table.
    double OptimalReturn() {
        return Round(
            [this](const Hand& hand, int up) { return Values(hand, 0, up, 1).BestValue(); });
    }

    double StrategyReturn(const PlayChooser& chooser) {
        // chooser_ points at the caller's chooser only for this call. The strategy's memo is
        // cleared before and after because its values hold only for that chooser.
        chooser_ = &chooser;
        policyNodes_.clear();
        const double value = Round([this](const Hand& hand, int up) {
            return PolicyFirst(hand, 0, up, 1, FirstDecision::Dealt);
        });
        chooser_ = nullptr;
        policyNodes_.clear();
        return value;
    }

    BasicStrategyTable DeriveBasicStrategy();

private:
    // AfterSplit keeps the strategy from being offered a double that the rules forbid after a
    // split.
    enum class FirstDecision { Dealt, AfterSplit };

    // The memoised value of standing, and of hitting then playing on the best way, both NaN until
    // first computed.
    struct Node {
        double stand = NotAvailable();
        double hit = NotAvailable();
    };

    // Aces split once at most, to two hands; other pairs go up to the rules' limit, never past
    // six. With maxHands 4, a pair of eights may reach four hands.
    int MaxHands(int pairValue) const {
        return pairValue == kAceValue ? std::min(rules_.maxHands, 2)
                                      : std::min(rules_.maxHands, kMostHands);
    }

    // Counts the cards left in a shoe, leaving out the unused index 0.
    static int Size(const Counts& shoe) {
        int size = 0;
        for (int value = 1; value < kValues; ++value) {
            size += shoe[value];
        }
        return size;
    }

    // The hole card stays in the shoe, since the player cannot see it.
    Counts ShoeAfter(const Hand& hand, int extra, int up) const {
        Counts shoe = full_;
        for (int value = 1; value < kValues; ++value) {
            shoe[value] -= hand.counts[value];
        }
        --shoe[up];
        if (extra != 0) {
            --shoe[extra];
        }
        return shoe;
    }

    // A player blackjack pays blackjackPays unless the dealer also has one, which leaves 0.
    // Otherwise a dealer blackjack costs exactly one bet, before any double or split, and the
    // hand's own value applies only to the remaining chance.
    template <typename HandValue>
    double RoundValue(const Hand& hand, int up, HandValue& handValue) {
        const Counts shoe = ShoeAfter(hand, 0, up);
        const int hole = BlackjackHole(up);
        const double dealerBlackjack =
            hole == 0 ? 0.0 : static_cast<double>(shoe[hole]) / Size(shoe);
        const bool playerBlackjack = hand.counts[kAceValue] == 1 && hand.counts[kTenValue] == 1;
        if (playerBlackjack) {
            return (1.0 - dealerBlackjack) * rules_.blackjackPays;
        }
        return -dealerBlackjack + (1.0 - dealerBlackjack) * handValue(hand, up);
    }

    // The chance of each card for the player's next draw. With a ten or an ace up the dealer
    // is known to have no blackjack, so each card is weighted by the chance that the hole card
    // is still not the blackjack card once this card is gone.
    std::array<double, kValues> DrawChances(const Hand& hand, int extra, int up) const {
        // One deck, a ten up and 5+6: 49 cards with 4 aces, so holeFree is 45/49. An ace is drawn
        // with 4/49 × (1 − 3/48) / (45/49) = 4/48 ≈ 0.083, and a 2 with 4/49 × (1 − 4/48) /
        // (45/49) ≈ 0.081. Aces grow likelier because the hole is known not to be one.
        const Counts shoe = ShoeAfter(hand, extra, up);
        const double size = Size(shoe);
        const int hole = BlackjackHole(up);
        std::array<double, kValues> chances{};
        const double holeFree = hole == 0 ? 1.0 : 1.0 - shoe[hole] / size;
        for (int value = 1; value < kValues; ++value) {
            if (shoe[value] == 0) {
                continue;
            }
            double chance = shoe[value] / size;
            if (hole != 0) {
                const double holeCards = shoe[hole] - (value == hole ? 1 : 0);
                chance *= (1.0 - holeCards / (size - 1)) / holeFree;
            }
            chances[value] = chance;
        }
        return chances;
    }

    // Walks every dealer draw depth first and adds each path's chance to its final total. The shoe
    // is changed and restored around each branch, and size is passed along so it is never
    // recounted.
    void DealerDraw(Counts& shoe, int size, int hard, bool ace, int cards, double chance,
                    DealerOutcome& outcome) const {
        if (hard > kBlackjack) {
            outcome[kBust] += chance;
            return;
        }
        const auto [total, soft] = TotalFromHard(hard, ace);
        const bool hitsSoft17 = rules_.soft17 == DealerSoft17::Hits && soft;
        const bool stands = total > kDealerStands || (total == kDealerStands && !hitsSoft17);
        // Under the five-card rule the dealer stops at five cards whatever the total. That is the
        // only way a total below 17 gets recorded.
        if (stands || (rules_.fiveCardRule == FiveCardRule::On && cards >= kFiveCards)) {
            outcome[total] += chance;
            return;
        }
        for (int value = 1; value < kValues; ++value) {
            if (shoe[value] == 0) {
                continue;
            }
            const double next = chance * shoe[value] / size;
            --shoe[value];
            DealerDraw(shoe, size - 1, hard + value, ace || value == kAceValue, cards + 1, next,
                       outcome);
            ++shoe[value];
        }
    }

    // The dealer's final totals once the player's cards are gone, given no blackjack.
    const DealerOutcome& Dealer(const Hand& hand, int extra, int up) {
        // Memoised by all the cards gone, hand and extra together, with extra 0 in the key. A
        // split hand and a dealt hand holding those same cards therefore share one dealer result.
        Hand removed = hand;
        if (extra != 0) {
            removed = removed.With(extra);
        }
        const std::uint64_t key = NodeKey(removed, 0, up);
        if (const auto found = dealer_.find(key); found != dealer_.end()) {
            return found->second;
        }
        Counts shoe = ShoeAfter(removed, 0, up);
        const int size = Size(shoe);
        const int blocked = BlackjackHole(up);
        // The blackjack card is barred from the hole, so the hole chances divide by the cards that
        // may still be there. One deck, a ten up and 5+6: 49 cards minus 4 aces leaves 45 choices.
        const int holeChoices = size - (blocked == 0 ? 0 : shoe[blocked]);
        DealerOutcome outcome{};
        for (int hole = 1; hole < kValues; ++hole) {
            if (hole == blocked || shoe[hole] == 0) {
                continue;
            }
            const double chance = static_cast<double>(shoe[hole]) / holeChoices;
            --shoe[hole];
            DealerDraw(shoe, size - 1, up + hole, up == kAceValue || hole == kAceValue, 2, chance,
                       outcome);
            ++shoe[hole];
        }
        // unordered_map keeps references to its elements valid across rehashing, so the returned
        // reference survives later growth of the memo.
        return dealer_.emplace(key, outcome).first->second;
    }

    // operator[] inserts a NaN node the first time a hand is seen.
    Node& NodeOf(const Hand& hand, int extra, int up) { return nodes_[NodeKey(hand, extra, up)]; }

    double Stand(const Hand& hand, int extra, int up) {
        // A busted hand loses its bet and is not stored.
        if (hand.Bust()) {
            return -1.0;
        }
        Node& node = NodeOf(hand, extra, up);
        if (std::isnan(node.stand)) {
            node.stand = StandAgainst(Dealer(hand, extra, up), hand.Total());
        }
        return node.stand;
    }

    // The value of a hand that may only stand or hit, played the best way.
    double Continue(const Hand& hand, int extra, int up) {
        if (hand.Bust()) {
            return -1.0;
        }
        // The table ends a hand at 21, and at five cards under the five-card rule.
        if (hand.Total() == kBlackjack || !CanDraw(hand)) {
            return Stand(hand, extra, up);
        }
        return std::max(Stand(hand, extra, up), Hit(hand, extra, up));
    }

    double Hit(const Hand& hand, int extra, int up) {
        {
            const Node& node = NodeOf(hand, extra, up);
            if (!std::isnan(node.hit)) {
                return node.hit;
            }
        }
        // Each drawn card leads on to the better of standing and hitting again; a bust comes back
        // as −1 from Continue.
        const auto chances = DrawChances(hand, extra, up);
        double value = 0.0;
        for (int card = 1; card < kValues; ++card) {
            if (chances[card] > 0.0) {
                value += chances[card] * Continue(hand.With(card), extra, up);
            }
        }
        // The map may have grown during the recursion: look the node up again.
        NodeOf(hand, extra, up).hit = value;
        return value;
    }

    // Takes one card, then a forced stand, on a doubled stake, so a bust gives −2.
    double Double(const Hand& hand, int extra, int up) {
        const auto chances = DrawChances(hand, extra, up);
        double value = 0.0;
        for (int card = 1; card < kValues; ++card) {
            if (chances[card] > 0.0) {
                value += chances[card] * Stand(hand.With(card), extra, up);
            }
        }
        return 2.0 * value;
    }

    // The value of a split hand once its second card is dealt, played the best way, or by the
    // strategy when one is given.
    double SplitHandValue(const Hand& hand, int pair, int up, bool byStrategy) {
        // Split aces take one card each and stand.
        if (pair == kAceValue) {
            return Stand(hand, pair, up);
        }
        // The strategy is asked with hands set to the limit, so it is never offered a split here;
        // resplitting is decided in Split's chain.
        if (byStrategy) {
            return PolicyFirst(hand, pair, up, MaxHands(pair), FirstDecision::AfterSplit);
        }
        // Likewise, with the table full, the best play here never includes splitting again.
        return Values(hand, pair, up, MaxHands(pair)).BestValue();
    }

    // The value, in initial bets, of splitting a pair of `pair` so that `hands` hands are in
    // play. Each pending hand draws its second card; when it is the pair card again and there
    // is room, the hand is split again if that is worth more (or when the strategy says so).
    double Split(int pair, int up, int hands, const bool* resplitByStrategy) {
        // All pending hands share one set of draw chances, taken with both pair cards and the up
        // card out of the shoe.
        const bool byStrategy = resplitByStrategy != nullptr;
        const Hand one = Hand{}.With(pair);
        const auto chances = DrawChances(one, pair, up);
        double other = 0.0;
        for (int card = 1; card < kValues; ++card) {
            if (card != pair && chances[card] > 0.0) {
                other += chances[card] * SplitHandValue(one.With(card), pair, up, byStrategy);
            }
        }
        const double again = chances[pair];
        // other sums only the non-pair draws, so dividing by their total chance gives a hand's
        // value given that it did not draw the pair card. When every draw is the pair card this is
        // 0, and the recurrence then weights it by 0.
        const double otherValue = again < 1.0 ? other / (1.0 - again) : 0.0;
        // The value of a hand that drew the pair card and is played without splitting again.
        const double pairValue =
            again > 0.0 ? SplitHandValue(one.With(pair), pair, up, byStrategy) : 0.0;
        const int maxHands = MaxHands(pair);
        // pending(h, k): the value of k hands still to draw with h hands on the table.
        std::array<std::array<double, kMostHands + 2>, kMostHands + 2> pending{};
        // h runs down from the limit so that pending[h + 1] is filled before a resplit reads it,
        // and pending[h][0] stays 0, meaning no hands left. The array is sized so that h + 1 and k
        // + 1 stay in range when both reach six.
        for (int h = maxHands; h >= hands; --h) {
            for (int k = 1; k <= h; ++k) {
                const double keep = pairValue + pending[h][k - 1];
                double onPair = keep;
                if (h < maxHands) {
                    const double resplit = pending[h + 1][k + 1];
                    // A resplit puts one more hand on the table and turns the drawing hand into
                    // two waiting hands.
                    const bool split = byStrategy ? *resplitByStrategy : resplit > keep;
                    onPair = split ? resplit : keep;
                }
                // With chance 1 − again the hand plays on as a non-pair hand; otherwise it is kept
                // or resplit.
                pending[h][k] = (1.0 - again) * (otherValue + pending[h][k - 1]) + again * onPair;
            }
        }
        // A fresh split leaves two hands to draw. With maxHands 4 and a first split from one hand,
        // hands is 2 and the answer is pending[2][2].
        return pending[hands][2];
    }

    // --- a strategy's values ---------------------------------------------------------------

    Play Choose(const Hand& hand, int up, bool doubleAllowed, bool splitAllowed) const {
        // The chooser sees the cards ordered by value, ten-valued ones as rank 10, with suits
        // unknown.
        const CardSet cards = hand.ToCardSet();
        const Card upCard{RankOfValue(up), Suit::kUnknown};
        const Play play = (*chooser_)(HandSituation{cards, upCard, doubleAllowed, splitAllowed});
        // A double or split the strategy was not allowed becomes a hit, and FromHardTable becomes
        // a stand.
        if ((play == Play::DoubleDown && !doubleAllowed) ||
            (play == Play::Split && !splitAllowed)) {
            return Play::Hit;
        }
        return play == Play::FromHardTable ? Play::Stand : play;
    }

    // A hand the strategy may only stand on or hit.
    double PolicyContinue(const Hand& hand, int extra, int up) {
        if (hand.Bust()) {
            return -1.0;
        }
        if (hand.Total() == kBlackjack || !CanDraw(hand)) {
            return Stand(hand, extra, up);
        }
        // Memoised per strategy in policyNodes_. A 21 or a hand that may draw no more has already
        // stood without asking the strategy.
        const std::uint64_t key = NodeKey(hand, extra, up);
        if (const auto found = policyNodes_.find(key); found != policyNodes_.end()) {
            return found->second;
        }
        // The strategy is offered only stand or hit here; any answer other than Hit stands.
        const double value = Choose(hand, up, false, false) == Play::Hit
                                 ? PolicyHit(hand, extra, up)
                                 : Stand(hand, extra, up);
        policyNodes_[key] = value;
        return value;
    }

    // Not memoised itself: PolicyContinue stores the value of every hand this reaches.
    double PolicyHit(const Hand& hand, int extra, int up) {
        const auto chances = DrawChances(hand, extra, up);
        double value = 0.0;
        for (int card = 1; card < kValues; ++card) {
            if (chances[card] > 0.0) {
                value += chances[card] * PolicyContinue(hand.With(card), extra, up);
            }
        }
        return value;
    }

    // A two-card hand's first decision by the strategy.
    double PolicyFirst(const Hand& hand, int extra, int up, int hands, FirstDecision when) {
        const bool afterSplit = when == FirstDecision::AfterSplit;
        // Doubling is offered on a dealt hand, and after a split only when the rules allow it.
        const bool doubleAllowed = !afterSplit || rules_.doubleAfterSplit;
        const bool splitAllowed = hand.IsPair() && hands < MaxHands(hand.PairValue());
        const Play play = Choose(hand, up, doubleAllowed, splitAllowed);
        switch (play) {
        case Play::Hit:
            // A hand that may draw no more stands.
            return CanDraw(hand) ? PolicyHit(hand, extra, up) : Stand(hand, extra, up);
        case Play::DoubleDown:
            // A double leaves no further decision, so it is valued the same way as under best
            // play.
            return Double(hand, extra, up);
        case Play::Split: {
            if (afterSplit) {
                // Only reached through the split's own chain, which asks this once.
                return Stand(hand, extra, up);
            }
            const int pair = hand.PairValue();
            const Hand both = Hand{}.With(pair).With(pair);
            // Whether to resplit is decided once, by asking the strategy about a fresh pair of
            // that value. With a limit of two hands there is nothing to ask.
            const bool resplit = MaxHands(pair) > 2 &&
                                 Choose(both, up, rules_.doubleAfterSplit, true) == Play::Split;
            return Split(pair, up, hands + 1, &resplit);
        }
        case Play::Stand:
        case Play::InsuranceTaken:
        case Play::InsuranceDeclined:
        case Play::FromHardTable:
            break;
        }
        return Stand(hand, extra, up);
    }

    Rules rules_;
    Counts full_{};
    std::unordered_map<std::uint64_t, DealerOutcome> dealer_;
    std::unordered_map<std::uint64_t, Node> nodes_;
    // These values hold only for the chooser of the current StrategyReturn call.
    std::unordered_map<std::uint64_t, double> policyNodes_;
    const PlayChooser* chooser_ = nullptr;

    // Lets the calculator correct rules_ right after construction.
    friend class ExpectedValueCalculator;
};

// Values every two-card hand against every up card and sums the values by hand class, so each
// table cell holds the play that is best on average over the hands that reach it. Pair cells are
// set hand by hand instead.
BasicStrategyTable ExpectedValueCalculator::Engine::DeriveBasicStrategy() {
    // Sums of the plays' values over the two-card hands of a class, weighted by how often the
    // hand is dealt against this up card with no dealer blackjack.
    struct Sums {
        double stand = 0.0;
        double hit = 0.0;
        double doubleDown = 0.0;
        double weight = 0.0;
    };
    using SumGrid = std::array<std::array<Sums, kDealerColumns>, kBlackjack + 1>;
    SumGrid hardTwo{};
    SumGrid softTwo{};
    SumGrid hardPairs{};
    SumGrid softPairs{};
    SumGrid hardMore{};
    SumGrid softMore{};
    BasicStrategyTable table;
    // Pair cells that no pair fills stay Hit.
    for (auto& row : table.pairs) {
        row.fill(Play::Hit);
    }

    const int all = Size(full_);
    for (int up = 1; up < kValues; ++up) {
        const int column = ColumnOf(up);
        Counts shoe = full_;
        --shoe[up];
        const int left = all - 1;
        for (int first = 1; first < kValues; ++first) {
            for (int second = first; second < kValues; ++second) {
                const int secondCount = shoe[second] - (first == second ? 1 : 0);
                if (shoe[first] == 0 || secondCount <= 0) {
                    continue;
                }
                const Hand hand = Hand{}.With(first).With(second);
                // A blackjack has no play to choose.
                if (hand.counts[kAceValue] == 1 && hand.counts[kTenValue] == 1) {
                    continue;
                }
                const Counts after = ShoeAfter(hand, 0, up);
                const int hole = BlackjackHole(up);
                const double noBlackjack =
                    hole == 0 ? 1.0 : 1.0 - static_cast<double>(after[hole]) / Size(after);
                // Weighted as in Round, but without the up card's chance, since each column is
                // summed on its own; the weight also includes the chance of no dealer blackjack.
                const double weight = static_cast<double>(shoe[first]) / left * secondCount /
                                      (left - 1) * (first == second ? 1.0 : 2.0) * noBlackjack;
                const PlayValues values = Values(hand, 0, up, 1);
                const int total = hand.Total();
                const bool soft = hand.Soft();
                // Two-card cells keep pairs apart from other hands with the same total; the
                // more-card cells take every two-card hand.
                Sums& two = (first == second ? (soft ? softPairs : hardPairs)
                                             : (soft ? softTwo : hardTwo))[total][column];
                two.stand += weight * values.stand;
                // The fallbacks apply only where a play is not offered.
                two.hit += weight * values.hit.value_or(values.stand);
                two.doubleDown += weight * values.doubleDown.value_or(-2.0);
                two.weight += weight;
                Sums& more = (soft ? softMore : hardMore)[total][column];
                more.stand += weight * values.stand;
                more.hit += weight * values.hit.value_or(values.stand);
                more.weight += weight;
                if (first == second) {
                    // Ace pairs sit in row 11 and other pairs in the row of their value.
                    const int pairColumnValue = first == kAceValue ? 11 : first;
                    PlayValues noSplit = values;
                    noSplit.split.reset();
                    const Play best = noSplit.Best();
                    // Split when it beats every other play of this hand; otherwise use the best of
                    // those.
                    table.pairs[static_cast<std::size_t>(pairColumnValue)]
                               [static_cast<std::size_t>(column)] =
                        values.split && *values.split > noSplit.BestValue() ? Play::Split : best;
                }
            }
        }
    }

    // Ties keep Stand over Hit and Hit over DoubleDown.
    const auto pick = [](const Sums& sums, bool withDouble) {
        Play best = Play::Stand;
        double bestValue = sums.stand;
        if (sums.hit > bestValue) {
            best = Play::Hit;
            bestValue = sums.hit;
        }
        if (withDouble && sums.doubleDown > bestValue) {
            best = Play::DoubleDown;
        }
        return best;
    };
    for (int total = 0; total <= kBlackjack; ++total) {
        for (int column = 0; column < kDealerColumns; ++column) {
            const auto t = static_cast<std::size_t>(total);
            const auto c = static_cast<std::size_t>(column);
            // A class no two-card hand reaches keeps the plain rule: draw to 17 (hard) or 18
            // (soft).
            const Play hardDefault = total < kDealerStands ? Play::Hit : Play::Stand;
            const Play softDefault = total < kDealerStands + 1 ? Play::Hit : Play::Stand;
            // Non-pair hands fill a two-card cell whenever any reach it. Only a total that a pair
            // alone makes, such as hard 4 from 2+2 or soft 12 from A+A, falls back to the pairs'
            // sums.
            const Sums& hardTwoSums = hardTwo[t][c].weight > 0.0 ? hardTwo[t][c] : hardPairs[t][c];
            const Sums& softTwoSums = softTwo[t][c].weight > 0.0 ? softTwo[t][c] : softPairs[t][c];
            table.hardTwoCards[t][c] =
                hardTwoSums.weight > 0.0 ? pick(hardTwoSums, true) : hardDefault;
            table.softTwoCards[t][c] =
                softTwoSums.weight > 0.0 ? pick(softTwoSums, true) : softDefault;
            table.hardMore[t][c] =
                hardMore[t][c].weight > 0.0 ? pick(hardMore[t][c], false) : hardDefault;
            table.softMore[t][c] =
                softMore[t][c].weight > 0.0 ? pick(softMore[t][c], false) : softDefault;
        }
    }
    return table;
}

// --- the public face ---------------------------------------------------------------------------

namespace {

// The hand in card values, or empty (with the reason logged) when a card is not a known rank.
std::optional<Hand> HandOf(const CardSet& cards, const char* what) {
    Hand hand;
    for (const Card& card : cards) {
        const int value = ValueOfRank(card.rank);
        // 0 is what ValueOfRank gives an unknown rank.
        if (value == 0) {
            LogWarning("expected values: the ", what, " holds a card of unknown rank ", card.rank);
            return std::nullopt;
        }
        hand = hand.With(value);
    }
    return hand;
}

} // namespace

ExpectedValueCalculator::ExpectedValueCalculator(const Rules& rules)
    : engine_(std::make_unique<Engine>(rules)) {
    // Rules below one deck or one hand are raised. The engine's shoe was already built with at
    // least one deck, so the shoe and the rules agree.
    if (rules.decks < 1 || rules.maxHands < 1) {
        LogWarning("expected values: rules with ", rules.decks, " decks and ", rules.maxHands,
                   " hands at most are raised to one of each");
        engine_->rules_.decks = std::max(rules.decks, 1);
        engine_->rules_.maxHands = std::max(rules.maxHands, 1);
    }
}

ExpectedValueCalculator::~ExpectedValueCalculator() = default;

const Rules& ExpectedValueCalculator::GetRules() const {
    return engine_->GetRules();
}

std::optional<PlayValues> ExpectedValueCalculator::Values(const CardSet& player,
                                                          const Card& upCard) {
    const std::optional<Hand> hand = HandOf(player, "player's hand");
    const int up = ValueOfRank(upCard.rank);
    if (!hand || up == 0) {
        if (up == 0) {
            LogWarning("expected values: the dealer's up card has no known rank (", upCard.rank,
                       ")");
        }
        return std::nullopt;
    }
    // Only playable hands are valued: at least two cards, not bust, possible given the shoe and
    // the up card, and no more than five cards under the five-card rule.
    if (hand->cards < 2 || hand->Bust() || !engine_->Fits(*hand, 0, up) ||
        (hand->cards > kFiveCards && engine_->GetRules().fiveCardRule == FiveCardRule::On)) {
        LogWarning("expected values: no play is valued for a hand of ", hand->cards,
                   " cards and hard total ", hand->hard, " against ", up);
        return std::nullopt;
    }
    // Ranks come from the screen cards rather than the values, which is why split eligibility is
    // decided here.
    const bool sameRank = player.GetCount() == 2 && player.GetAt(0).rank == player.GetAt(1).rank;
    return engine_->Values(*hand, 0, up, 1, sameRank ? Ranks::Same : Ranks::Different);
}

std::optional<PlayValues> ExpectedValueCalculator::SplitHandValues(const CardSet& splitHand,
                                                                   const Card& pairCard,
                                                                   const Card& upCard,
                                                                   int handsInPlay) {
    const std::optional<Hand> hand = HandOf(splitHand, "split hand");
    const int pair = ValueOfRank(pairCard.rank);
    const int up = ValueOfRank(upCard.rank);
    // The split hand must hold a card of the pair's value, the one it was split from.
    if (!hand || pair == 0 || up == 0 || hand->cards < 2 || hand->Bust() ||
        hand->counts[pair] == 0 || !engine_->Fits(*hand, pair, up)) {
        LogWarning("expected values: no play is valued for this split hand (pair card ",
                   pairCard.rank, ", up card ", upCard.rank, ")");
        return std::nullopt;
    }
    const bool sameRank =
        splitHand.GetCount() == 2 && splitHand.GetAt(0).rank == splitHand.GetAt(1).rank;
    // A split hand always has at least two hands on the table.
    return engine_->Values(*hand, pair, up, std::max(handsInPlay, 2),
                           sameRank ? Ranks::Same : Ranks::Different);
}

std::optional<double> ExpectedValueCalculator::InsuranceValue(const CardSet& player,
                                                              const Card& upCard) {
    // Insurance is valued only on the first two cards and against an ace up.
    const std::optional<Hand> hand = HandOf(player, "player's hand");
    if (!hand || ValueOfRank(upCard.rank) != kAceValue || hand->cards != 2 ||
        !engine_->Fits(*hand, 0, kAceValue)) {
        LogWarning("expected values: insurance is valued only for two cards against an ace");
        return std::nullopt;
    }
    return engine_->Insurance(*hand, kAceValue);
}

double ExpectedValueCalculator::OptimalReturn() {
    return engine_->OptimalReturn();
}

double ExpectedValueCalculator::StrategyReturn(const PlayChooser& strategy) {
    return engine_->StrategyReturn(strategy);
}

BasicStrategyTable ExpectedValueCalculator::DeriveBasicStrategy() {
    return engine_->DeriveBasicStrategy();
}

PlayChooser BasicStrategyTable::Chooser() const {
    // The table is copied into the chooser, so the chooser outlives the table it came from. A hand
    // or up card with an unknown rank gets Stand.
    return [table = *this](const HandSituation& situation) {
        const std::optional<Hand> hand = HandOf(situation.player, "player's hand");
        const int up = ValueOfRank(situation.upCard.rank);
        if (!hand || up == 0) {
            return Play::Stand;
        }
        const auto column = static_cast<std::size_t>(ColumnOf(up));
        // A busted total is read from row 21.
        const auto total = static_cast<std::size_t>(std::min(hand->Total(), kBlackjack));
        const Play more = (hand->Soft() ? table.softMore : table.hardMore)[total][column];
        // Beyond two cards only the more-card tables apply.
        if (hand->cards != 2) {
            return more;
        }
        if (hand->IsPair()) {
            const int pair = hand->PairValue();
            const Play play =
                table.pairs[static_cast<std::size_t>(pair == kAceValue ? 11 : pair)][column];
            // A pair cell reading Split is used only where splitting is allowed; otherwise the
            // hand falls to its two-card cell. A pair cell's double becomes the more-card play
            // where doubling is not allowed.
            if (play == Play::Split && situation.splitAllowed) {
                return play;
            }
            if (play != Play::Split) {
                return play == Play::DoubleDown && !situation.doubleAllowed ? more : play;
            }
        }
        // The two-card cells follow the same rule: a double that is not allowed becomes the
        // more-card play.
        const Play two = (hand->Soft() ? table.softTwoCards : table.hardTwoCards)[total][column];
        return two == Play::DoubleDown && !situation.doubleAllowed ? more : two;
    };
}

PlayChooser ProgramBasicStrategy() {
    return [](const HandSituation& situation) {
        CardSet dealer;
        // Only the up card goes into the dealer hand. DecideOffered gets 0, default
        // StrategyOptions, and the situation's split and double permissions.
        dealer.Add(situation.upCard);
        return DecideOffered(situation.player, dealer, 0, StrategyOptions{}, situation.splitAllowed,
                             situation.doubleAllowed);
    };
}

} // namespace tabrovo
