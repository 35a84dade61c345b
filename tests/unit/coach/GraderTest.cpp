/*
 * Tests Grader, which compares an inferred decision with strategy advice and prices mistakes using
 * ExpectedValueCalculator. One calculator is built for the whole suite in SetUpTestSuite and
 * shared by every test. Each table case builds a decision with Decision, evaluates it with a
 * running count and StrategyOptions, and checks the advice, verdict and table cell. It also checks
 * the start of the long words from WordsFor, the length of the short words, and that a cost is
 * present exactly for mistakes. Other tests recompute costs from the calculator's values and check
 * decisions that cannot be graded.
 */
#include "coach/Grader.h"

#include "CoachTables.h"

#include <gtest/gtest.h>

namespace tabrovo::test {
namespace {

// A decision as the inference gives it: certain unless candidates are given.
InferredAction Decision(Play action, const std::string& player, const std::string& up,
                        bool doubleOffered = true, bool splitOffered = false, int handNumber = 0,
                        std::vector<Play> candidates = {}) {
    // The given action is replaced by the first candidate when candidates are passed. With none,
    // the action becomes the only candidate and the certainty is Certain.
    InferredAction decision;
    decision.action = action;
    decision.certainty = candidates.empty() ? Certainty::Certain : Certainty::Uncertain;
    decision.candidates = candidates.empty() ? std::vector<Play>{action} : candidates;
    decision.action = decision.candidates.front();
    decision.player = Cards(player);
    // The up card is the first card of "up"; the tests pass a single card name.
    decision.upCard = Cards(up).GetAt(0);
    decision.doubleOffered = doubleOffered;
    decision.splitOffered = splitOffered;
    decision.handNumber = handNumber;
    return decision;
}

class GraderTest : public ::testing::Test {
protected:
    // The calculator is built once for the suite and deleted after its last test. Graders hold a
    // reference to it, so none may outlive the suite.
    static void SetUpTestSuite() { calculator_ = new ExpectedValueCalculator(Rules::Table()); }
    static void TearDownTestSuite() {
        delete calculator_;
        calculator_ = nullptr;
    }
    static ExpectedValueCalculator* calculator_;
};
ExpectedValueCalculator* GraderTest::calculator_ = nullptr;

// longWords is only the start of the expected long text, because the cost figure after "-" depends
// on the calculator's values.
struct GradeCase {
    const char* name;
    InferredAction decision;
    int runningCount;
    StrategyOptions options;
    Play advice;
    Verdict verdict;
    const char* cell;
    const char* longWords;
};

TEST_F(GraderTest, GradesEachDecisionAgainstTheAdvice) {
    // Only cases given these options grade with the card count; cases with default options do not.
    StrategyOptions counting;
    counting.cardCount = true;
    const std::vector<GradeCase> cases = {
        {"a stiff hand hit against a small card",
         Decision(Play::Hit, "10 3", "4"),
         0,
         {},
         Play::Stand,
         Verdict::Mistake,
         "hard 13 v 4",
         "Hit on 13 v 4: stand was better, -"},
        // The tables stand on every 12 against a 4; for a ten and a two the values favour a hit.
        {"a hit the exact cards favour",
         Decision(Play::Hit, "10 2", "4"),
         0,
         {},
         Play::Stand,
         Verdict::Mistake,
         "hard 12 v 4",
         "Hit on 12 v 4: stand was advised, at no cost by the values"},
        {"a made hand stood",
         Decision(Play::Stand, "10 7", "10"),
         0,
         {},
         Play::Stand,
         Verdict::Matched,
         "hard 17 v 10",
         "Stand on 17 v 10: as advised"},
        {"a pair split",
         Decision(Play::Split, "8 8", "10", true, true),
         0,
         {},
         Play::Split,
         Verdict::Matched,
         "pair 8,8 v 10",
         "Split on 8,8 v 10: as advised"},
        {"a pair not split",
         Decision(Play::Stand, "8 8", "10", true, true),
         0,
         {},
         Play::Split,
         Verdict::Mistake,
         "pair 8,8 v 10",
         "Stand on 8,8 v 10: split was better, -"},
        {"a soft hand stood",
         Decision(Play::Stand, "A 7", "9"),
         0,
         {},
         Play::Hit,
         Verdict::Mistake,
         "soft A,7 v 9",
         "Stand on soft 18 v 9: hit was better, -"},
        {"a soft hand of three cards",
         Decision(Play::Hit, "A 2 5", "9", false),
         0,
         {},
         Play::Hit,
         Verdict::Matched,
         "soft A,7 v 9",
         "Hit on soft 18 v 9: as advised"},
        {"a hit where Double is not offered",
         Decision(Play::Hit, "5 6", "6", false),
         0,
         {},
         Play::Hit,
         Verdict::Matched,
         "hard 11 v 6",
         "Hit on 11 v 6: as advised"},
        {"the first hand of a split not doubled",
         Decision(Play::Hit, "8 3", "6", true, false, 1),
         0,
         {},
         Play::DoubleDown,
         Verdict::Mistake,
         "hard 11 v 6",
         "Hit on 11 v 6: double was better, -"},
        {"a pair of a split is not split again",
         Decision(Play::Stand, "8 8", "6", true, true, 2),
         0,
         {},
         Play::Stand,
         Verdict::Matched,
         "pair 8,8 v 6",
         "Stand on 8,8 v 6: as advised"},
        {"the count stands on 16 against a ten", Decision(Play::Stand, "10 6", "10"), 0, counting,
         Play::Stand, Verdict::Matched, "hard 16 v 10", "Stand on 16 v 10: as advised"},
        {"without the count 16 against a ten is hit",
         Decision(Play::Stand, "10 6", "10"),
         0,
         {},
         Play::Hit,
         Verdict::Mistake,
         "hard 16 v 10",
         "Stand on 16 v 10: hit was better, -"},
        {"the count hits 12 against a 4 at -1", Decision(Play::Stand, "10 2", "4"), -1, counting,
         Play::Hit, Verdict::Mistake, "hard 12 v 4", "Stand on 12 v 4: hit was better, -"},
        // For ten and six the full shoe's values favour the hit the count advises against.
        {"the count's stand on 16 against a ten, hit", Decision(Play::Hit, "10 6", "10"), 0,
         counting, Play::Stand, Verdict::Mistake, "hard 16 v 10",
         "Hit on 16 v 10: stand was advised, at no cost by the values"},
        {"insurance taken without the count",
         Decision(Play::InsuranceTaken, "10 6", "A"),
         0,
         {},
         Play::InsuranceDeclined,
         Verdict::Mistake,
         "insurance 16 v A",
         "Insurance taken on 16 v A: no insurance was better, -"},
        {"insurance taken at a high count", Decision(Play::InsuranceTaken, "10 6", "A"), 3,
         counting, Play::InsuranceTaken, Verdict::Matched, "insurance 16 v A",
         "Insurance taken on 16 v A: as advised"},
        {"hit or double when double was advised",
         Decision(Play::Hit, "5 6", "6", true, false, 0, {Play::Hit, Play::DoubleDown}),
         0,
         {},
         Play::DoubleDown,
         Verdict::Ungraded,
         "hard 11 v 6",
         "Hit or double on 11 v 6: not graded, "},
        {"hit or double when stand was advised",
         Decision(Play::Hit, "10 7", "6", true, false, 0, {Play::Hit, Play::DoubleDown}),
         0,
         {},
         Play::Stand,
         Verdict::Mistake,
         "hard 17 v 6",
         "Hit or double on 17 v 6: stand was better, at least -"},
    };
    Grader grader(*calculator_);
    for (const GradeCase& each : cases) {
        SCOPED_TRACE(each.name);
        // The running count is passed with each case; it changes the advice only in cases given
        // the counting options, as the 12 v 4 case at -1 shows.
        const Grade grade = grader.Evaluate(each.decision, each.runningCount, each.options);
        EXPECT_EQ(grade.advice, each.advice);
        EXPECT_EQ(grade.verdict, each.verdict);
        EXPECT_EQ(grade.cell, each.cell);
        const CoachWords words = WordsFor(grade);
        // rfind at position 0 returns 0 only when the long text starts with longWords, so this is
        // a prefix check.
        EXPECT_EQ(words.longText.rfind(each.longWords, 0), 0U) << words.longText;
        EXPECT_LE(words.shortText.size(), kShortWordsLimit) << words.shortText;
        EXPECT_FALSE(words.shortText.empty());
        // A Mistake must carry a cost, even when its words say "at no cost by the values", and
        // Matched or Ungraded grades must carry none.
        if (each.verdict == Verdict::Mistake) {
            ASSERT_TRUE(grade.costBets.has_value());
        } else {
            EXPECT_FALSE(grade.costBets.has_value());
        }
    }
}

// The cost is the difference of the expected returns of the advised play and the play made,
// for the hand's exact cards, and the words say it in percent of the bet.
TEST_F(GraderTest, PricesAMistakeWithTheExpectedValues) {
    Grader grader(*calculator_);
    const Grade hit = grader.Evaluate(Decision(Play::Hit, "10 3", "4"), 0, {});
    const PlayValues values = *calculator_->Values(Cards("10 3"), Cards("4").GetAt(0));
    ASSERT_TRUE(hit.costBets);
    // For 10 3 against a 4, the advised stand minus the hit that was played gives the loss in
    // bets.
    EXPECT_DOUBLE_EQ(*hit.costBets, values.stand - *values.hit);
    EXPECT_GT(*hit.costBets, 0.0);
    char percent[16];
    // The words round the cost to one decimal of a percent. For example, a cost of 0.0234 bets
    // prints as "2.3".
    std::snprintf(percent, sizeof percent, "%.1f", *hit.costBets * 100.0);
    EXPECT_EQ(WordsFor(hit).longText,
              std::string("Hit on 13 v 4: stand was better, -") + percent + " % of the bet");
    EXPECT_EQ(WordsFor(hit).shortText, std::string("Hit 13v4: stand -") + percent + "%");

    // A hand of a split is priced as one, from the shoe without the other card of the pair.
    const Grade split = grader.Evaluate(Decision(Play::Hit, "8 3", "6", true, false, 1), 0, {});
    const PlayValues splitValues =
        *calculator_->SplitHandValues(Cards("8 3"), Cards("8").GetAt(0), Cards("6").GetAt(0), 2);
    ASSERT_TRUE(split.costBets);
    // Advice for 8 3 against a 6 on a split hand is to double (see the table case), so the cost is
    // the double's value minus the hit's.
    EXPECT_DOUBLE_EQ(*split.costBets, *splitValues.doubleDown - *splitValues.hit);

    // Insurance: declining is worth nothing, taking it its own value.
    const Grade insurance = grader.Evaluate(Decision(Play::InsuranceTaken, "10 6", "A"), 0, {});
    ASSERT_TRUE(insurance.costBets);
    // Declining insurance is worth zero, so taking it costs minus its own value, which the next
    // check expects to be positive.
    EXPECT_DOUBLE_EQ(*insurance.costBets,
                     -*calculator_->InsuranceValue(Cards("10 6"), Cards("A").GetAt(0)));
    EXPECT_GT(*insurance.costBets, 0.0);

    // Of the plays that fit an uncertain mistake, the cheaper one prices it.
    const Grade either = grader.Evaluate(
        Decision(Play::Hit, "10 7", "6", true, false, 0, {Play::Hit, Play::DoubleDown}), 0, {});
    const PlayValues stiff = *calculator_->Values(Cards("10 7"), Cards("6").GetAt(0));
    ASSERT_TRUE(either.costBets);
    // With hit or double both possible, the better of the two prices the mistake, giving the
    // smaller cost that "at least" refers to.
    EXPECT_DOUBLE_EQ(*either.costBets, stiff.stand - std::max(*stiff.hit, *stiff.doubleDown));
}

TEST_F(GraderTest, NeverGradesWhatWasNotSeen) {
    Grader grader(*calculator_);
    InferredAction unknown;
    // A default action with only a note is ungraded, and the words repeat the note with its first
    // letter capitalised.
    unknown.note = "the end of the round was not seen";
    const Grade notSeen = grader.Evaluate(unknown, 0, {});
    EXPECT_EQ(notSeen.verdict, Verdict::Ungraded);
    EXPECT_EQ(WordsFor(notSeen).longText, "The end of the round was not seen");

    InferredAction hidden = Decision(Play::Stand, "8 3", "6", true, false, 1);
    // Clearing the player's cards makes even a certain stand ungraded, with the reason that the
    // hand was not seen.
    hidden.player = {};
    const Grade handHidden = grader.Evaluate(hidden, 0, {});
    EXPECT_EQ(handHidden.verdict, Verdict::Ungraded);
    EXPECT_EQ(handHidden.reason, "the hand was not seen");
}

} // namespace
} // namespace tabrovo::test
