#include "coach/Grader.h"

#include "base/Log.h"

#include <algorithm>
#include <cstdio>

namespace tabrovo {
namespace {

constexpr double kPercent = 100.0;

std::string ValueName(const Card& card) {
    return card.rank == Rank::kAce ? "A" : std::to_string(CardValue(card));
}

bool IsPair(const CardSet& hand) {
    return hand.GetCount() == 2 && hand.GetAt(0).rank == hand.GetAt(1).rank;
}

// The hand as the words name it: "12", "soft 18", "8,8".
std::string HandWords(const CardSet& hand) {
    if (IsPair(hand)) {
        return ValueName(hand.GetAt(0)) + "," + ValueName(hand.GetAt(1));
    }
    const HandTotal total = BestTotal(hand);
    return (total.soft ? "soft " : "") + std::to_string(total.total);
}

std::string Capitalised(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

std::string Percent(double bets) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bets * kPercent);
    return text;
}

// What the advised insurance decision is called after "was better".
std::string_view AdviceWords(Play action) {
    switch (action) {
    case Play::InsuranceTaken:
        return "insurance";
    case Play::InsuranceDeclined:
        return "no insurance";
    default:
        return PlayWords(action);
    }
}

} // namespace

Grader::Grader()
    : owned_(std::make_unique<ExpectedValueCalculator>(Rules::Table())), calculator_(*owned_) {}

Grader::Grader(ExpectedValueCalculator& calculator) : calculator_(calculator) {}

Grader::~Grader() = default;

Grade Grader::Evaluate(const InferredAction& decision, int runningCount,
                       const StrategyOptions& options) {
    Grade grade;
    grade.decision = decision;
    if (!decision.action || decision.candidates.empty()) {
        grade.reason = decision.note.empty() ? "the decision was not seen" : decision.note;
        return grade;
    }
    if (!decision.HandSeen()) {
        grade.reason = "the hand was not seen";
        return grade;
    }
    const bool insurance = IsInsurance(*decision.action);
    // The value of each action the decision may have been, and the advice's.
    std::optional<PlayValues> values;
    std::optional<double> insuranceValue;
    if (insurance) {
        grade.cell = "insurance " + HandWords(decision.player) + " v " + ValueName(decision.upCard);
        grade.advice =
            InsuranceWanted(runningCount, options) ? Play::InsuranceTaken : Play::InsuranceDeclined;
        insuranceValue = calculator_.InsuranceValue(decision.player, decision.upCard);
    } else {
        grade.cell = CellName(CellOf(decision.player, decision.upCard));
        CardSet dealer;
        dealer.Add(decision.upCard);
        dealer.Add(Card{Rank::kFaceDown, Suit::kUnknown});
        // One split a round: a hand of a split is never split again.
        const bool splitOffered = decision.splitOffered && decision.handNumber == 0;
        grade.advice = DecideOffered(decision.player, dealer, runningCount, options, splitOffered,
                                     decision.doubleOffered);
        values = decision.handNumber == 0
                     ? calculator_.Values(decision.player, decision.upCard)
                     : calculator_.SplitHandValues(decision.player, decision.player.GetAt(0),
                                                   decision.upCard, 2);
    }
    const auto valueOf = [&](Play action) -> std::optional<double> {
        if (action == Play::InsuranceDeclined) {
            return 0.0;
        }
        if (action == Play::InsuranceTaken) {
            return insuranceValue;
        }
        if (!values) {
            return std::nullopt;
        }
        return values->ValueOf(action);
    };
    const auto costOf = [&](Play made) -> std::optional<double> {
        const std::optional<double> advised = valueOf(*grade.advice);
        const std::optional<double> actual = valueOf(made);
        if (!advised || !actual) {
            LogWarning("coach: no expected value for ", PlayWords(made), " or ",
                       PlayWords(*grade.advice), " at ", grade.cell);
            return std::nullopt;
        }
        return *advised - *actual;
    };

    if (decision.certainty != Certainty::Uncertain) {
        if (decision.action == grade.advice) {
            grade.verdict = Verdict::Matched;
            return grade;
        }
        grade.verdict = Verdict::Mistake;
        grade.costBets = costOf(*decision.action);
        return grade;
    }
    // An uncertain decision is never blamed on a guess: it is a mistake only when every action
    // that fits the readings is one.
    const auto& candidates = decision.candidates;
    if (std::find(candidates.begin(), candidates.end(), *grade.advice) != candidates.end()) {
        grade.reason =
            decision.note.empty() ? "the readings cannot tell the decision" : decision.note;
        return grade;
    }
    grade.verdict = Verdict::Mistake;
    for (const Play candidate : candidates) {
        const std::optional<double> cost = costOf(candidate);
        if (cost && (!grade.costBets || *cost < *grade.costBets)) {
            grade.costBets = cost;
        }
    }
    return grade;
}

CoachWords WordsFor(const Grade& grade) {
    const InferredAction& decision = grade.decision;
    CoachWords words;
    if (!decision.action || decision.candidates.empty() || !decision.HandSeen()) {
        words.shortText = "Play not seen";
        words.longText = Capitalised(grade.reason.empty() ? "the play was not seen" : grade.reason);
        return words;
    }
    std::string made;
    std::string madeShort;
    for (const Play candidate : decision.candidates) {
        made += (made.empty() ? "" : " or ");
        made += PlayWords(candidate);
        madeShort += (madeShort.empty() ? "" : "/");
        madeShort += PlayLabel(candidate);
    }
    const std::string hand = HandWords(decision.player) + " v " + ValueName(decision.upCard);
    const std::string handShort = HandWords(decision.player) + "v" + ValueName(decision.upCard);
    const std::string subject = Capitalised(made) + " on " + hand;
    const std::string subjectShort = madeShort + " " + handShort;
    switch (grade.verdict) {
    case Verdict::Matched:
        words.longText = subject + ": as advised";
        words.shortText = subjectShort + ": right";
        break;
    case Verdict::Mistake: {
        const std::string advice(AdviceWords(*grade.advice));
        const bool priced = grade.costBets && *grade.costBets > 0.0;
        const bool atLeast = decision.certainty == Certainty::Uncertain;
        words.shortText = subjectShort + ": " + advice;
        if (priced) {
            words.longText = subject + ": " + advice + " was better, " +
                             (atLeast ? "at least " : "") + "-" + Percent(*grade.costBets) +
                             " % of the bet";
            words.shortText += " -" + Percent(*grade.costBets) + "%";
        } else {
            // The advice follows the tables (and the count), which the values of a full shoe
            // for these exact cards do not always agree with.
            words.longText = subject + ": " + advice + " was advised, at no cost by the values";
        }
        break;
    }
    case Verdict::Ungraded:
        words.longText = subject + ": not graded, " + grade.reason;
        words.shortText = subjectShort + ": unsure";
        break;
    }
    if (words.shortText.size() > kShortWordsLimit) {
        // The hand goes first: the decision and its price matter most.
        words.shortText = madeShort + words.shortText.substr(subjectShort.size());
        if (words.shortText.size() > kShortWordsLimit) {
            words.shortText.resize(kShortWordsLimit);
        }
    }
    return words;
}

} // namespace tabrovo
