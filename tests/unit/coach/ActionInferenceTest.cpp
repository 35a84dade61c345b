/*
 * Table-driven tests of ActionInference, which turns a sequence of table readings into inferred
 * player decisions. Infer feeds each reading to Observe in order and collects what each call
 * returns. Each action is rendered with Line so an expectation reads as "play certainty on cards".
 * Cases cover readings missed between changes, splits, insurance and rounds whose end is never
 * seen. Further tests check the fields each action carries and that a repeated reading adds
 * nothing.
 */
#include "CoachTables.h"

#include <gtest/gtest.h>

namespace tabrovo::test {
namespace {

// A named case: the readings in order and the Line text of every action expected from them, in
// order.
struct InferenceCase {
    const char* name;
    std::vector<TableObservation> readings;
    std::vector<std::string> expected;
};

// A fresh ActionInference is built on each call, so no state carries from one case to the next.
// The results of all the Observe calls are joined in the order the readings were given.
std::vector<std::string> Infer(const std::vector<TableObservation>& readings) {
    ActionInference inference;
    std::vector<std::string> lines;
    for (const TableObservation& reading : readings) {
        for (const InferredAction& action : inference.Observe(reading)) {
            lines.push_back(Line(action));
        }
    }
    return lines;
}

// The readings of a round as the table shows them after each change, as the board takes them
// when none is missed, and with readings missed.
TEST(ActionInference, InfersEachActionFromTheReadings) {
    // Where one card arrives and the round then ends, the readings cannot tell a double from a hit
    // followed by a stand. With Double offered, the cases expect "double probable" below 21, and
    // "hit|double uncertain" at 21 or on a two-card bust. Without Double they expect a certain hit
    // and stand. The bust on a third card is a certain hit because Double was no longer offered at
    // 10 2 3. With a split, the hand set aside marks whose turn it is: a swap of the hand in play
    // and the hand set aside ends the first hand.
    const std::vector<InferenceCase> cases = {
        {"hit then stand",
         {Table("10 2", "9 ??", "hit stand double"), Table("10 2 3", "9 ??", "hit stand"),
          Table("10 2 3", "9 7 5", "deal")},
         {"hit certain on 10 2", "stand certain on 10 2 3"}},
        {"hit to 21 looks like a double",
         {Table("5 6", "9 ??", "hit stand double"), Table("5 6 K", "9 8", "")},
         {"hit|double uncertain on 5 6"}},
        {"hit to 21 without Double offered",
         {Table("5 6", "9 ??", "hit stand"), Table("5 6 K", "9 8", "")},
         {"hit certain on 5 6"}},
        {"double below 21",
         {Table("5 6", "9 ??", "hit stand double"), Table("5 6 3", "9 8 4", "deal")},
         {"double probable on 5 6"}},
        {"bust on a third card",
         {Table("10 2", "9 ??", "hit stand double"), Table("10 2 3", "9 ??", "hit stand"),
          Table("10 2 3 9", "9 8", "deal")},
         {"hit certain on 10 2", "hit certain on 10 2 3"}},
        {"bust on two cards",
         {Table("10 6", "9 ??", "hit stand double"), Table("10 6 Q", "9 8", "deal")},
         {"hit|double uncertain on 10 6"}},
        {"five cards stand",
         {Table("2 3", "9 ??", "hit stand double"), Table("2 3 2", "9 ??", "hit stand"),
          Table("2 3 2 3", "9 ??", "hit stand"), Table("2 3 2 3 4", "9 8", "")},
         {"hit certain on 2 3", "hit certain on 2 3 2", "hit certain on 2 3 2 3"}},
        {"split aces",
         {Table("A A", "6 ??", "hit stand double split"), Table("A 5", "6 10", "", "A 9")},
         {"split certain on A A"}},
        {"split aces that draw an ace",
         {Table("A A", "6 ??", "hit stand double split"), Table("A A", "6 10", "", "A 3")},
         {"split certain on A A"}},
        {"a stand on a pair of aces",
         {Table("A A", "K ??", "hit stand double split"), Table("A A", "K 3 10", "deal")},
         {"stand certain on A A"}},
        {"split that draws the pair card again",
         {Table("8 8", "6 ??", "hit stand double split"),
          Table("8 8", "6 ??", "hit stand double", "8 5")},
         {"split certain on 8 8"}},
        {"split, hit, then the second hand",
         {Table("8 8", "6 ??", "hit stand double split"),
          Table("8 3", "6 ??", "hit stand double", "8 K"),
          Table("8 3 4", "6 ??", "hit stand", "8 K"),
          Table("8 K", "6 ??", "hit stand double", "8 3 4"),
          Table("8 K", "6 10 7", "deal", "8 3 4")},
         {"split certain on 8 8", "hit certain on 8 3", "stand certain on 8 3 4",
          "stand certain on 8 K"}},
        {"a bust on the first hand hands the turn on at once",
         {Table("7 7", "3 ??", "hit stand double split"),
          Table("7 5", "3 ??", "hit stand double", "7 9"),
          Table("7 5 6", "3 ??", "hit stand", "7 9"),
          Table("7 9", "3 ??", "hit stand double", "7 5 6 5")},
         {"split certain on 7 7", "hit certain on 7 5", "hit certain on 7 5 6"}},
        {"a hit and a stand on the first hand between readings, no Double",
         {Table("7 7", "3 ??", "hit stand double split"), Table("7 5", "3 ??", "hit stand", "7 9"),
          Table("7 9", "3 ??", "hit stand", "7 5 6")},
         {"split certain on 7 7", "hit certain on 7 5", "stand certain on 7 5 6"}},
        {"a hit to 21 on the first hand hands the turn on at once",
         {Table("8 8", "6 ??", "hit stand double split"),
          Table("8 3", "6 ??", "hit stand double", "8 2"),
          Table("8 2", "6 ??", "hit stand double", "8 3 10")},
         {"split certain on 8 8", "hit|double uncertain on 8 3"}},
        {"a double on the first hand of a split",
         {Table("4 4", "5 ??", "hit stand double split"),
          Table("4 2", "5 ??", "hit stand double", "4 7"),
          Table("4 7", "5 ??", "hit stand double", "4 2 10")},
         {"split certain on 4 4", "double probable on 4 2"}},
        {"split then double on the second hand",
         {Table("9 9", "6 ??", "hit stand double split"),
          Table("9 2", "6 ??", "hit stand double", "9 3"),
          Table("9 3", "6 ??", "hit stand double", "9 2"), Table("9 3 5", "6 10 7", "deal", "9 2")},
         {"split certain on 9 9", "stand certain on 9 2", "double probable on 9 3"}},
        {"the cards of a split seen while they are dealt",
         {Table("8 8", "6 ??", "hit stand double split"), Table("8", "6 ??", "", "8"),
          Table("8 3", "6 ??", "", "8"), Table("8 3", "6 ??", "hit stand double", "8 5")},
         {"split certain on 8 8"}},
        {"two hits between readings",
         {Table("10 2", "9 ??", "hit stand double"), Table("10 2 3 4", "9 ??", "hit stand")},
         {"hit certain on 10 2", "hit certain on 10 2 3"}},
        {"a hit and a stand between readings, Double offered",
         {Table("10 2", "9 ??", "hit stand double"), Table("10 2 3", "9 7 9", "deal")},
         {"double probable on 10 2"}},
        {"a hit and a stand between readings, no Double",
         {Table("10 2", "9 ??", "hit stand"), Table("10 2 3", "9 7 9", "deal")},
         {"hit certain on 10 2", "stand certain on 10 2 3"}},
        {"insurance taken",
         {Table("10 6", "A ??", "insurance hit stand double"), Table("10 6", "A ??", "hit stand"),
          Table("10 6", "A 7 2", "deal")},
         {"insurance taken certain on 10 6", "stand certain on 10 6"}},
        {"insurance declined by a hit",
         {Table("10 6", "A ??", "insurance hit stand double"),
          Table("10 6 2", "A ??", "hit stand")},
         {"insurance declined probable on 10 6", "hit certain on 10 6"}},
        {"insurance declined by a stand",
         {Table("10 7", "A ??", "insurance hit stand double"), Table("10 7", "A 6 2", "deal")},
         {"insurance declined probable on 10 7", "stand certain on 10 7"}},
        {"insurance answered as the dealer has blackjack",
         {Table("10 7", "A ??", "insurance hit stand double"), Table("10 7", "A K", "deal")},
         {"insurance taken|insurance declined uncertain on 10 7"}},
        {"blackjacks end the round without a decision",
         {Table("A K", "9 ??", ""), Table("A K", "9 7", "deal"), Table("10 6", "K ??", ""),
          Table("10 6", "K A", "deal")},
         {}},
        {"a reading missed at the round's end, seen later",
         {Table("10 6", "9 ??", "hit stand double"), Table("10 6", "9 7 2", "deal")},
         {"stand certain on 10 6"}},
        {"a round's end never seen",
         {Table("10 6", "9 ??", "hit stand double"), Table("7 3", "5 ??", "hit stand double"),
          Table("7 3 2", "5 ??", "hit stand")},
         {"unknown uncertain on ", "hit certain on 7 3"}},
        {"a round's end never seen, the next against the same card",
         {Table("10 6", "9 ??", "hit stand double"), Table("7 3", "9 ??", "hit stand double"),
          Table("7 3 2", "9 ??", "hit stand")},
         {"unknown uncertain on ", "hit certain on 7 3"}},
    };
    // SCOPED_TRACE tags any failure with the case's name, so a mismatch shows which case broke.
    for (const InferenceCase& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Infer(each.readings), each.expected);
    }
}

// Every action names the hand, the dealer's card, the buttons and the round of its table.
TEST(ActionInference, GivesTheTableOfEachDecision) {
    // Unlike Infer, this test reads the full list from Actions after all the readings, to check
    // every field, not just the line text.
    ActionInference inference;
    inference.Observe(Table("", "", "deal"));
    inference.Observe(Table("9 9", "6 ??", "hit stand double split"));
    // The split spent the tokens that covered a double; the first hand's hit and stand fell
    // between two readings.
    inference.Observe(Table("9 2", "6 ??", "hit stand", "9 7"));
    // The hands have swapped: 9 7 is now in play and 9 2 5 set aside, which ends the first hand.
    // Its hit gives action 1 and its stand action 2, both on hand number 1.
    inference.Observe(Table("9 7", "6 ??", "hit stand", "9 2 5"));
    // Dealer cards and Deal show the round is over, so the second hand stood on 9 7 (action 3,
    // hand number 2).
    inference.Observe(Table("9 7", "6 10 7", "deal", "9 2 5"));
    inference.Observe(Table("5 5", "8 ??", "hit stand double split"));
    // One more card and then Deal on 5 5 gives the probable double of round 2. It was seen in
    // reading 5, counting the deal reading as 0.
    inference.Observe(Table("5 5 9", "8 6 4", "deal"));
    const std::vector<InferredAction>& actions = inference.Actions();
    std::vector<std::string> lines;
    for (const InferredAction& action : actions) {
        lines.push_back(Line(action));
    }
    ASSERT_EQ(lines, (std::vector<std::string>{"split certain on 9 9", "hit certain on 9 2",
                                               "stand certain on 9 2 5", "stand certain on 9 7",
                                               "double probable on 5 5"}));
    // Hand number 0 marks a hand not yet split; the two hands of the split are 1 and 2.
    EXPECT_TRUE(actions[0].splitOffered);
    EXPECT_TRUE(actions[0].doubleOffered);
    EXPECT_EQ(actions[0].handNumber, 0);
    EXPECT_EQ(actions[0].round, 1);
    EXPECT_EQ(actions[0].tableReading, 1);
    EXPECT_EQ(actions[1].handNumber, 1);
    // The reading where the hit was made showed only hit and stand, so doubleOffered is false even
    // though the split's table offered Double.
    EXPECT_FALSE(actions[1].doubleOffered);
    EXPECT_EQ(actions[1].upCard.rank, 6);
    EXPECT_EQ(actions[1].tableReading, 2);
    EXPECT_TRUE(actions[1].note.empty());
    EXPECT_EQ(actions[2].handNumber, 1);
    EXPECT_EQ(actions[3].handNumber, 2);
    EXPECT_TRUE(actions[3].note.empty());
    EXPECT_EQ(actions[4].round, 2);
    EXPECT_TRUE(actions[4].doubleOffered);
    EXPECT_TRUE(actions[4].splitOffered);
    EXPECT_EQ(actions[4].upCard.rank, 8);
    EXPECT_EQ(actions[4].tableReading, 5);
    EXPECT_FALSE(actions[4].note.empty());
}

// Observe returns only the actions a reading adds. A reading equal to the last one adds none, and
// Actions keeps a single copy.
TEST(ActionInference, RepeatedReadingsChangeNothing) {
    ActionInference inference;
    const TableObservation first = Table("10 2", "9 ??", "hit stand double");
    EXPECT_TRUE(inference.Observe(first).empty());
    EXPECT_TRUE(inference.Observe(first).empty());
    const TableObservation second = Table("10 2 3", "9 ??", "hit stand");
    EXPECT_EQ(inference.Observe(second).size(), 1U);
    EXPECT_TRUE(inference.Observe(second).empty());
    EXPECT_EQ(inference.Actions().size(), 1U);
}

} // namespace
} // namespace tabrovo::test
