#include "journal/RoundKeeper.h"

#include "base/Log.h"

#include <algorithm>

namespace tabrovo {
namespace {

std::vector<Card> CardsOf(const CardSet& cards) {
    return {cards.begin(), cards.end()};
}

// Whether the reading shows `hand` with nothing taken away: the same cards, or more.
bool Extends(const std::vector<Card>& hand, const CardSet& now) {
    if (static_cast<std::size_t>(now.GetCount()) < hand.size()) {
        return false;
    }
    for (std::size_t i = 0; i < hand.size(); ++i) {
        if (!(hand[i] == now.GetAt(static_cast<int>(i)))) {
            return false;
        }
    }
    return true;
}

bool Known(const std::vector<Card>& cards) {
    return cards.size() >= 2 && std::all_of(cards.begin(), cards.end(), [](const Card& card) {
               return card.rank >= 2 && card.rank <= Rank::kAce;
           });
}

int Best(const std::vector<Card>& cards) {
    CardSet hand;
    for (const Card& card : cards) {
        hand.Add(card);
    }
    return BestTotal(hand).total;
}

// A deal shows itself by cards that do not continue the table before: another up card, or a
// player's first card of another rank (a split's second hand starts with the pair's rank).
bool NewDeal(const TableObservation& before, const TableObservation& now) {
    const bool upCardDiffers = before.dealer.GetCount() > 0 && now.dealer.GetCount() > 0 &&
                               !(before.dealer.GetAt(0) == now.dealer.GetAt(0));
    const bool firstRankDiffers = before.player.GetCount() > 0 && now.player.GetCount() > 0 &&
                                  before.player.GetAt(0).rank != now.player.GetAt(0).rank;
    return upCardDiffers || firstRankDiffers;
}

// The decision's play in the log's words.
std::string_view DecisionWords(const InferredAction& decision) {
    return decision.action ? PlayWords(*decision.action) : "unknown play";
}

} // namespace

Settlement Settle(const std::vector<std::vector<Card>>& hands, const std::vector<Card>& dealer,
                  const std::vector<bool>& doubled, bool insuranceTaken) {
    Settlement settlement;
    const bool dealerKnown = Known(dealer);
    const int dealerTotal = dealerKnown ? Best(dealer) : 0;
    const bool dealerBlackjack = dealerKnown && dealer.size() == 2 && dealerTotal == kBlackjack;
    std::vector<Outcome> outcomes;
    bool unknown = hands.empty();
    for (std::size_t h = 0; h < hands.size(); ++h) {
        const std::vector<Card>& cards = hands[h];
        const double stake = h < doubled.size() && doubled[h] ? 2.0 : 1.0;
        if (!Known(cards)) {
            unknown = true;
            continue;
        }
        const int total = Best(cards);
        const bool blackjack = hands.size() == 1 && cards.size() == 2 && total == kBlackjack;
        Outcome outcome = Outcome::Loss;
        double result = -stake;
        if (total > kBlackjack) {
            outcome = Outcome::Bust;
        } else if (!dealerKnown) {
            unknown = true;
            continue;
        } else if (blackjack && dealerBlackjack) {
            outcome = Outcome::Push;
            result = 0.0;
        } else if (blackjack) {
            outcome = Outcome::Blackjack;
            result = 1.5;
        } else if (dealerBlackjack) {
            outcome = Outcome::Loss;
        } else if (dealerTotal > kBlackjack || total > dealerTotal) {
            outcome = Outcome::Win;
            result = stake;
        } else if (total == dealerTotal) {
            outcome = Outcome::Push;
            result = 0.0;
        }
        outcomes.push_back(outcome);
        settlement.resultBets += result;
    }
    if (insuranceTaken) {
        if (!dealerKnown) {
            unknown = true;
        } else {
            // Half a bet, paid 2 to 1.
            settlement.resultBets += dealerBlackjack ? 1.0 : -0.5;
        }
    }
    if (unknown) {
        settlement.resultBets = 0.0;
        return settlement;
    }
    const bool alike = std::all_of(outcomes.begin(), outcomes.end(),
                                   [&](Outcome outcome) { return outcome == outcomes.front(); });
    settlement.outcome = alike ? outcomes.front() : Outcome::Mixed;
    return settlement;
}

RoundKeeper::RoundKeeper(Grader& grader) : grader_(grader) {}

KeptReading RoundKeeper::Observe(const TableReport& report) {
    KeptReading kept;
    const int number = readings_++;
    const TableObservation& table = report.table;
    advisedWith_[number] = {report.runningCount, report.options};
    const TableStage stage = StageOf(table);
    const bool dealing = stage == TableStage::Busy || stage == TableStage::Decision;
    // Cards in play after a round was kept are always a new deal, even one that begins with the
    // same up card and the same first rank as the round before (six decks hold each card six
    // times). A round may be seen first when it is already over: a dealer's blackjack settles
    // it as soon as it is dealt, before any reading catches the deal. It is a new round when
    // its cards do not continue the table before; a finished table read first thing, with no
    // end or empty table seen before it, may be a round kept by an earlier run, and is left.
    const bool over = stage == TableStage::Over;
    bool newDeal = false;
    if (round_) {
        newDeal = (dealing || over) && NewDeal(round_->last, table);
    } else if (dealing) {
        newDeal = true;
    } else if (over) {
        newDeal = cleared_ || (ended_ && NewDeal(*ended_, table));
    }

    // Decisions are known only at a later reading, so they belong to the round in play, which
    // this reading may end.
    Attribute(inference_.Observe(table), kept);
    if (round_ && (stage == TableStage::Empty || newDeal)) {
        // A round whose Deal was never seen ends when the next one shows.
        if (auto record = Finish()) {
            kept.rounds.push_back(std::move(*record));
        }
    }
    if (stage == TableStage::Empty) {
        ended_.reset();
        cleared_ = true;
        advisedWith_.erase(advisedWith_.begin(), advisedWith_.lower_bound(number));
        return kept;
    }
    if (!round_ && newDeal) {
        ended_.reset();
        cleared_ = false;
        Start(report, number);
    }
    if (!round_) {
        // Between rounds only this reading may still be asked for; a table watched for
        // hours keeps nothing more.
        advisedWith_.erase(advisedWith_.begin(), advisedWith_.lower_bound(number));
        return kept;
    }
    Follow(table);
    FollowAside(table);
    if (report.actor == Actor::Auto) {
        round_->actor = Actor::Auto;
    }
    // Deal offered with the cards still shown: the round is settled and kept now, rather than
    // with the next deal, so that a program stopped meanwhile loses nothing.
    if (stage == TableStage::Over && table.buttons.deal) {
        ended_ = table;
        if (auto record = Finish()) {
            kept.rounds.push_back(std::move(*record));
        }
    }
    return kept;
}

void RoundKeeper::Start(const TableReport& report, int number) {
    round_.emplace();
    round_->firstReading = number;
    round_->time = report.time;
    round_->bet = report.table.chip;
    round_->actor = report.actor;
    // Only the readings of this round are needed from now on.
    advisedWith_.erase(advisedWith_.begin(), advisedWith_.lower_bound(number));
}

void RoundKeeper::Follow(const TableObservation& table) {
    OpenRound& round = *round_;
    round.last = table;
    if (table.dealer.GetCount() > 0) {
        round.dealer = CardsOf(table.dealer);
    }
    if (table.player.GetCount() == 0) {
        return;
    }
    if (round.hands.empty() || Extends(round.hands.back(), table.player)) {
        if (round.hands.empty()) {
            round.hands.emplace_back();
        }
        round.hands.back() = CardsOf(table.player);
        return;
    }
    // The hand in play lost cards: a split. Its first hand shows the pair's first card; the
    // second hand takes the table when the first is done.
    const std::vector<Card>& shown = round.hands.back();
    if (!round.split && shown.size() == 2 && shown[0].rank == shown[1].rank) {
        round.split = true;
        round.pairCard = shown[1];
        round.hands.back() = CardsOf(table.player);
        return;
    }
    if (round.split && round.hands.size() == 1) {
        round.hands.push_back(CardsOf(table.player));
        return;
    }
    LogInfo("history: a hand of ", table.player.GetCount(),
            " cards that continues none of the round's was not kept");
}

void RoundKeeper::FollowAside(const TableObservation& table) {
    // While the first hand of a split is in play, the table shows the second set aside; once
    // the second is in play, the first with every card it took, the last of which no reading
    // of it in play may have seen (a hit to 21 or a bust hands the turn on at once).
    OpenRound& round = *round_;
    if (!round.split || table.aside.GetCount() == 0) {
        return;
    }
    if (round.hands.size() == 1) {
        round.waiting = CardsOf(table.aside);
    } else if (Extends(round.hands.front(), table.aside)) {
        round.hands.front() = CardsOf(table.aside);
    }
}

Grade GradeDecision(Grader& grader, const InferredAction& decision, const AdvisedWith* advised) {
    if (advised == nullptr) {
        LogWarning("coach: the advice for the ", DecisionWords(decision), " of round ",
                   decision.round, " (reading ", decision.tableReading,
                   ") is not known; it is not graded");
        Grade grade;
        grade.decision = decision;
        grade.reason = "the advice for its table is not known";
        return grade;
    }
    return grader.Evaluate(decision, advised->runningCount, advised->options);
}

void RoundKeeper::Attribute(const std::vector<InferredAction>& decisions, KeptReading& kept) {
    for (const InferredAction& decision : decisions) {
        const auto advised = advisedWith_.find(decision.tableReading);
        Grade grade = GradeDecision(grader_, decision,
                                    advised != advisedWith_.end() ? &advised->second : nullptr);
        if (round_ && decision.tableReading >= round_->firstReading) {
            round_->grades.push_back(grade);
        } else {
            LogInfo("history: a ", DecisionWords(decision), " of round ", decision.round,
                    " was inferred after its round was kept");
        }
        kept.grades.push_back(std::move(grade));
    }
}

std::optional<RoundRecord> RoundKeeper::Close() {
    auto record = Finish();
    ended_.reset();
    return record;
}

std::optional<RoundRecord> RoundKeeper::Finish() {
    if (!round_) {
        return std::nullopt;
    }
    OpenRound round = std::move(*round_);
    round_.reset();
    if (round.hands.empty()) {
        return std::nullopt;
    }
    if (round.split && round.hands.size() == 1) {
        // The second hand never took the table (split aces end the turn with one card each):
        // it holds the cards it showed set aside, or the pair's other card and one never seen.
        round.hands.push_back(
            round.waiting.size() >= 2
                ? round.waiting
                : std::vector<Card>{round.pairCard, Card{Rank::kFaceDown, Suit::kUnknown}});
    }
    RoundRecord record;
    record.time = round.time;
    record.hands = round.hands;
    record.dealer = round.dealer;
    record.runningCount = advisedWith_.count(round.firstReading) != 0
                              ? advisedWith_[round.firstReading].runningCount
                              : 0;
    record.actor = round.actor;
    record.bet = round.bet;
    std::vector<bool> doubled(round.hands.size(), false);
    bool insuranceTaken = false;
    for (const Grade& grade : round.grades) {
        const InferredAction& decision = grade.decision;
        // Where the readings cannot tell the play (a double that ended on 21 or a bust looks
        // like a hit), the advised one among those that fit is taken: it is the one the
        // user was shown, and a guess either way.
        const bool adviceFits =
            grade.advice && std::find(decision.candidates.begin(), decision.candidates.end(),
                                      *grade.advice) != decision.candidates.end();
        const std::optional<Play> action = decision.certainty == Certainty::Uncertain && adviceFits
                                               ? grade.advice
                                               : decision.action;
        if (!action) {
            continue;
        }
        record.actions.push_back(*action);
        if (!IsInsurance(*action) && !record.advice) {
            // The advice of the round's first play, and its cell.
            record.advice = grade.advice;
            record.cell = grade.cell;
        }
        insuranceTaken = insuranceTaken || *action == Play::InsuranceTaken;
        if (*action == Play::DoubleDown) {
            const std::size_t hand =
                decision.handNumber > 0 ? static_cast<std::size_t>(decision.handNumber - 1) : 0;
            if (hand < doubled.size()) {
                doubled[hand] = true;
            }
        }
        if (record.actor == Actor::User && grade.verdict == Verdict::Mistake) {
            if (grade.advice) {
                record.mistakes.push_back(
                    {grade.cell, *grade.advice, *action, grade.costBets.value_or(0.0)});
            }
        }
    }
    // A hand that drew a card and gave the table to the next hand at once (a bust, 21, a
    // double) ended with a card never seen.
    for (std::size_t h = 0; h < record.hands.size(); ++h) {
        const auto last =
            std::find_if(round.grades.rbegin(), round.grades.rend(), [&](const Grade& g) {
                return static_cast<std::size_t>(std::max(g.decision.handNumber - 1, 0)) == h &&
                       (g.decision.action == Play::Hit || g.decision.action == Play::DoubleDown);
            });
        if (last != round.grades.rend() &&
            static_cast<std::size_t>(last->decision.player.GetCount()) == record.hands[h].size()) {
            record.hands[h].push_back(Card{Rank::kFaceDown, Suit::kUnknown});
        }
    }
    const Settlement settlement = Settle(record.hands, record.dealer, doubled, insuranceTaken);
    record.outcome = settlement.outcome;
    record.resultBets = settlement.resultBets;
    return record;
}

} // namespace tabrovo
