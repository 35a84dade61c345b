#pragma once

#include "coach/ActionInference.h"
#include "strategy/ExpectedValue.h"
#include "strategy/Strategy.h"
#include "strategy/StrategyCell.h"

#include <memory>
#include <optional>
#include <string>

namespace tabrovo {

enum class Verdict {
    // The decision was the advised one.
    Matched,
    // The decision was not the advised one. An uncertain decision is a mistake only when no
    // action that fits the readings is the advised one.
    Mistake,
    // Nothing can be said: the readings cannot tell the decision or its hand.
    Ungraded,
};

// One decision held against the advice for its table.
struct Grade {
    InferredAction decision;
    // The advised action: a play, or insurance taken or declined; none when the decision was
    // not graded.
    std::optional<Play> advice;
    Verdict verdict = Verdict::Ungraded;
    // What the decision cost, in bets: the expected return of the advised play less that of
    // the play made (for an uncertain mistake, the least over the plays that fit). Empty when
    // the decision matched, was not graded, or the values could not be computed. It may be zero
    // or below when the count's advice departs from the values of a full shoe.
    std::optional<double> costBets;
    // The strategy cell of the decision in words: "hard 16 v 10", "soft A,7 v 9",
    // "pair 8,8 v 10", "insurance 10,6 v A"; empty when the hand was not seen.
    std::string cell;
    // Why the decision was not graded, in words; empty when it was.
    std::string reason;
};

// Grades inferred decisions with the program's advice and prices mistakes with the exact
// expected values of the table's rules.
//
// The calculator memoises what it computes and is not safe to share between threads: a grader
// owns one or borrows one that only its own thread uses.
class Grader {
public:
    // Owns a calculator for the table's rules (Rules::Table()).
    Grader();
    explicit Grader(ExpectedValueCalculator& calculator);
    ~Grader();
    Grader(const Grader&) = delete;
    Grader& operator=(const Grader&) = delete;

    // Grades one decision with the running count the advice was given with.
    Grade Evaluate(const InferredAction& decision, int runningCount,
                   const StrategyOptions& options);

private:
    std::unique_ptr<ExpectedValueCalculator> owned_;
    ExpectedValueCalculator& calculator_;
};

// The coach's words on one grade for the status line: a short form that fits a strip of about
// 40 characters, and a long form ("Hit on 12 v 4: stand was better, -4.2 % of the bet").
struct CoachWords {
    std::string shortText;
    std::string longText;
};
inline constexpr std::size_t kShortWordsLimit = 40;
CoachWords WordsFor(const Grade& grade);

} // namespace tabrovo
