/*
 * Tests the strategy command-line tool. ParseHand reads comma-separated ranks, and RunBatch
 * answers each "PLAYER|DEALER|COUNT|FLAGS" line with a play letter and two numbers, or with a
 * one-line error. RunTool runs the decide, chart and batch commands and exits with 0 for answers
 * and 2 for bad input. The last test checks ParseBatchLine and Answer together against a fixture
 * of worked-out decisions.
 */
#include "StrategyTool.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo::tool {
namespace {

struct HandCase {
    std::string text;
    std::vector<int> ranks;
};

// Ranks 2 to 10 read as their numbers, J, Q, K and A as 11 to 14, and ? as 101. Letters may be
// lower case, blanks around a card are dropped, an empty text is an empty hand, and eleven cards
// are allowed.
TEST(ParseHandTest, ReadsRanksLeftCardFirst) {
    const HandCase cases[] = {
        {"", {}},
        {"8,8", {8, 8}},
        {"A,7", {14, 7}},
        {"10,J,Q,K", {10, 11, 12, 13}},
        {"?", {101}},
        {" a , k ", {14, 13}},
        {"2,2,2,2,2,2,2,2,2,2,2", std::vector<int>(11, 2)},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto hand = ParseHand(c.text, error);
        ASSERT_TRUE(hand) << error;
        ASSERT_EQ(hand->GetCount(), static_cast<int>(c.ranks.size()));
        for (std::size_t i = 0; i < c.ranks.size(); ++i) {
            EXPECT_EQ(hand->GetAt(static_cast<int>(i)).rank, c.ranks[i]);
        }
    }
}

// Only the listed rank names are accepted, so 1, 11, T, a minus sign and a hex prefix are unknown
// ranks. An empty field between or after commas is an error, and twelve cards exceed the limit.
TEST(ParseHandTest, RejectsBadHands) {
    const std::pair<std::string, std::string> cases[] = {
        {"1", "unknown rank"},
        {"11", "unknown rank"},
        {"T", "unknown rank"},
        {"8,,8", "empty card"},
        {"8,", "empty card"},
        {"-2", "unknown rank"},
        {"2,2,2,2,2,2,2,2,2,2,2,2", "at most 11"},
        {"0x8", "unknown rank"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseHand(text, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// Each input line gets one output line, and an error does not end the batch. Traced: an empty
// dealer field is accepted, and the CR of a CR LF line is dropped before the flags are read. A
// missing or empty flags field is an error, with - meaning none. A count too large is out of
// range, while +6 is taken as 6, and a blank line has the wrong number of fields.
TEST(BatchTest, AnswersEveryLineAndGoesOnAfterErrors) {
    std::istringstream in("A,7|4|0|-\n"
                          "8,8||3|ca\n"
                          "10,6|10|0|c\n"
                          "10,6|10|-1|c\r\n"
                          "8,8|10|0|a\n"
                          "Z,8|10|0|-\n"
                          "8,8|10|0\n"
                          "8,8|10|zero|-\n"
                          "8,8|10|0|q\n"
                          "8,8|10|0|\n"
                          "5,6|6|2|i\n"
                          "5,6|6|99999999999|-\n"
                          "\n"
                          "9,7|K|+6|-\n");
    std::ostringstream out;
    RunBatch(in, out);
    EXPECT_EQ(out.str(), "D 0 0\n"
                         "S 1 1\n"
                         "S 0 0\n"
                         "H 0 0\n"
                         "H 0 0\n"
                         "error: player: unknown rank 'Z' (ranks are 2..10, J, Q, K, A, ?)\n"
                         "error: expected 4 fields PLAYER|DEALER|COUNT|FLAGS\n"
                         "error: count is not a whole number\n"
                         "error: unknown flag 'q' (flags are c, a, i or -)\n"
                         "error: missing flags (use - for none)\n"
                         "D 1 1\n"
                         "error: count out of range\n"
                         "error: expected 4 fields PLAYER|DEALER|COUNT|FLAGS\n"
                         "H 1 2\n");
}

struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// args start with the command, with no program name before it, and standard input reads the given
// text.
RunResult RunCommand(std::vector<std::string_view> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunTool(args, in, out, err);
    return {code, out.str(), err.str()};
}

// An option takes its value either as the next argument or after =, and an empty dealer is
// accepted. The output has the same form as a batch answer.
TEST(RunToolTest, DecidePrintsPlayInsuranceAndBetLevel) {
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"decide", "--player", "8,8", "--dealer", "10"}, "P 0 0\n"},
        {{"decide", "--player", "8,8", "--dealer", "10", "--split-aa-only"}, "H 0 0\n"},
        {{"decide", "--player=10,6", "--dealer=10", "--count=-1", "--card-count"}, "H 0 0\n"},
        {{"decide", "--player", "10,6", "--dealer", "10", "--count", "6", "--card-count"},
         "S 1 2\n"},
        {{"decide", "--dealer", "", "--player", "5,6", "--buy-insurance"}, "S 1 0\n"},
    };
    for (const auto& [args, expected] : cases) {
        const RunResult result = RunCommand(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);
    }
}

// Every bad command line exits with 2, writes nothing to standard output and puts one line naming
// the problem on standard error.
TEST(RunToolTest, BadInputExitsWithTwoAndAReason) {
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{}, "missing command (see 'tabrovo-strategy --help')"},
        {{"shuffle"}, "unknown command 'shuffle' (see 'tabrovo-strategy --help')"},
        {{"decide", "--player", "8,X", "--dealer", "10"}, "unknown rank 'X'"},
        {{"decide", "--player", "8,8", "--dealer"}, "missing value for --dealer"},
        {{"decide", "--player", "8,8"}, "missing --dealer"},
        {{"decide", "--dealer", "8"}, "missing --player"},
        {{"decide", "--player", "8,8", "--dealer", "10", "--count", "many"}, "whole number"},
        {{"decide", "--player", "2,2,2,2,2,2,2,2,2,2,2,2", "--dealer", "10"}, "at most 11"},
        {{"decide", "--player", "8,8", "--dealer", "10", "--fast"}, "unknown option --fast"},
        {{"chart", "--player", "8,8"}, "unknown option --player"},
        {{"chart", "--count"}, "missing value for --count"},
        {{"batch", "--count", "3"}, "takes no options"},
    };
    for (const auto& [args, reason] : cases) {
        const RunResult result = RunCommand(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        // One line, as a GNU program says what is wrong.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(RunToolTest, HelpAndVersionGoToStandardOutput) {
    const RunResult help = RunCommand({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: tabrovo-strategy COMMAND [OPTION]...\n", 0), 0u);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    const RunResult version = RunCommand({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // TABROVO_VERSION must be a string literal, since it is joined to the expected text at compile
    // time.
    EXPECT_EQ(version.out, "tabrovo-strategy " TABROVO_VERSION "\n");
    EXPECT_TRUE(help.err.empty() && version.err.empty());
}

// The chart line of one row label, e.g. "16" or "A,7 (18)".
std::string ChartRow(const std::string& chart, const std::string& label) {
    std::istringstream lines(chart);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

// The heading row lists the dealer's cards 2 to A as columns, and each cell holds the play letter
// for that row's hand.
TEST(RunToolTest, ChartShowsTheTablesAsTheDecisionPlaysThem) {
    const RunResult basic = RunCommand({"chart"});
    ASSERT_EQ(basic.exitCode, 0);
    EXPECT_EQ(ChartRow(basic.out, "Player"), "Player        2  3  4  5  6  7  8  9 10  A");
    EXPECT_EQ(ChartRow(basic.out, "8 or less"), "8 or less     H  H  H  H  H  H  H  H  H  H");
    EXPECT_EQ(ChartRow(basic.out, "16"), "16            S  S  S  S  S  H  H  H  H  H");
    EXPECT_EQ(ChartRow(basic.out, "A,7 (18)"), "A,7 (18)      S  D  D  D  D  S  S  H  H  H");
    EXPECT_EQ(ChartRow(basic.out, "9,9"), "9,9           P  P  P  P  P  S  P  P  S  S");

    // With aces-only splitting, the 8,8 row shows the hard 16 plays, while A,A splits against
    // every card.
    const RunResult acesOnly = RunCommand({"chart", "--split-aa-only"});
    EXPECT_EQ(ChartRow(acesOnly.out, "8,8"), "8,8           S  S  S  S  S  H  H  H  H  H");
    EXPECT_EQ(ChartRow(acesOnly.out, "A,A"), "A,A           P  P  P  P  P  P  P  P  P  P");

    // At running count -12 the count cells below their thresholds hit, eights split up to
    // the nine and fall back to the hard 16 from there, and aces against an ace fall back to
    // a hard row the table does not have, which stands.
    const RunResult counted = RunCommand({"chart", "--card-count", "--count", "-12"});
    // The chart's heading names the running count it was drawn for.
    EXPECT_NE(counted.out.find("running count -12"), std::string::npos);
    EXPECT_EQ(ChartRow(counted.out, "16"), "16            H  H  H  S  H  H  H  H  H  H");
    EXPECT_EQ(ChartRow(counted.out, "17"), "17            S  S  S  S  S  S  S  S  S  H");
    EXPECT_EQ(ChartRow(counted.out, "18 or more"), "18 or more    S  S  S  S  S  S  S  S  S  S");
    EXPECT_EQ(ChartRow(counted.out, "8,8"), "8,8           P  P  P  P  P  P  P  H  H  H");
    EXPECT_EQ(ChartRow(counted.out, "A,A"), "A,A           P  P  P  P  P  P  P  P  P  S");
}

// Answers worked out separately from the rules for a sample of two-card, one-card, empty and
// long hands over all flags and counts from -25 to 25, one "LINE => ANSWER" a line.
TEST(BatchTest, AgreesWithTheWorkedOutDecisions) {
    std::ifstream fixture(TABROVO_FIXTURE_DIR "/strategy/decisions.txt");
    ASSERT_TRUE(fixture.is_open());
    std::string line;
    int checked = 0;
    int wrong = 0;
    // Lines are checked in file order, and the loop stops after 20 mismatches to keep the failure
    // output short. The final check of more than 10000 lines fails a fixture that is short or was
    // cut off early.
    while (std::getline(fixture, line)) {
        const std::size_t arrow = line.find(" => ");
        ASSERT_NE(arrow, std::string::npos) << line;
        std::string error;
        const auto query = ParseBatchLine(line.substr(0, arrow), error);
        ASSERT_TRUE(query) << line << ": " << error;
        const std::string answer = Answer(*query);
        if (answer != line.substr(arrow + 4)) {
            ADD_FAILURE() << line << " got " << answer;
            if (++wrong == 20) {
                break;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 10000);
}

} // namespace
} // namespace tabrovo::tool
