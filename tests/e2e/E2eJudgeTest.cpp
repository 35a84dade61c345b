#include "E2eJudge.h"

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

using nlohmann::json;

json Table(std::vector<std::string> player, std::vector<std::string> dealer,
           std::vector<std::string> buttons) {
    return {{"ev", "table"}, {"player", player}, {"dealer", dealer}, {"buttons", buttons}};
}

json Press(const char* control) {
    json press = {{"ev", "press"}, {"button", 2}};
    press["control"] = control == nullptr ? json(nullptr) : json(control);
    return press;
}

const std::vector<std::string> kAll = {"hit", "stand", "double", "split"};
const std::vector<std::string> kHitStand = {"hit", "stand"};

TEST(E2eJudge, JudgesEachPlayByTheTableShownBeforeIt) {
    const struct {
        const char* what;
        json table;
        const char* control;
        bool right;
    } cases[] = {
        {"8-8 v 10 splits", Table({"8S", "8D"}, {"10C", "??"}, kAll), "split", true},
        {"8-8 v 10 hit instead", Table({"8S", "8D"}, {"10C", "??"}, kAll), "hit", false},
        {"no split: 8-8 v 6 is a standing 16", Table({"8S", "8D"}, {"6C", "??"}, kHitStand),
         "stand", true},
        {"no split: a split press is wrong", Table({"8S", "8D"}, {"6C", "??"}, kHitStand), "split",
         false},
        {"no split: aces hit as a soft 12", Table({"AS", "AD"}, {"6C", "??"}, kHitStand), "hit",
         true},
        {"9 v 6 doubles", Table({"5H", "4D"}, {"6S", "??"}, kAll), "double", true},
        {"no double: 9 v 6 hits", Table({"5H", "4D"}, {"6S", "??"}, kHitStand), "hit", true},
        {"no double: a double press is wrong", Table({"5H", "4D"}, {"6S", "??"}, kHitStand),
         "double", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayJudgement judgement = JudgePlays({c.table, Press(c.control)});
        EXPECT_EQ(judgement.plays, 1);
        EXPECT_EQ(judgement.wrong.empty(), c.right);
        EXPECT_EQ(judgement.pressesOutside, 0);
    }
}

TEST(E2eJudge, OneSplitARoundUntilTheNextDeal) {
    const json pair = Table({"8S", "8D"}, {"10C", "??"}, kAll);
    // The page still lists Split here; the round's second pair is played by its totals.
    const PlayJudgement judgement =
        JudgePlays({pair, Press("split"), pair, Press("hit"), Table({}, {}, {"deal"}),
                    Press("deal"), pair, Press("split")});
    EXPECT_EQ(judgement.plays, 3);
    EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
}

TEST(E2eJudge, CountsPressesOutsideAControlAndStopsAtTheEndEvent) {
    const json nine = Table({"5H", "4D"}, {"6S", "??"}, kAll);
    const PlayJudgement judgement =
        JudgePlays({nine, Press(nullptr), Press("double"), nine, Press("stand")}, 3);
    EXPECT_EQ(judgement.pressesOutside, 1);
    EXPECT_EQ(judgement.plays, 1);
    EXPECT_TRUE(judgement.wrong.empty());
}

json WithChip(json table, int chip) {
    table["chip"] = chip;
    return table;
}

TEST(E2eJudge, BetsFollowTheCountOfTheTablesTheBoardRead) {
    const std::vector<std::string> deal = {"deal"};
    const std::vector<json> events = {
        WithChip(Table({}, {}, deal), 10), Press("deal"),
        // Seen in play, then finished: +3, and the next bet is the 25 chip.
        WithChip(Table({"2H", "3D"}, {"5C", "??"}, kHitStand), 10), Press("stand"),
        WithChip(Table({"2H", "3D"}, {"5C", "4S", "10H"}, deal), 25), Press("deal"),
        // Insurance taken: the table under the offer is read all the same, and the round
        // counts: -4, the count -1, and the next bet the 10 chip, not the 25 made.
        WithChip(Table({"AC", "KD"}, {"AH", "??"}, kHitStand), 25), Press("insurance"),
        WithChip(Table({"AC", "KD"}, {"AH", "QS"}, deal), 25), Press("deal"),
        // A new game starts the count again: the 25 chip is now one too many.
        Press("score-continue"), WithChip(Table({}, {}, deal), 25), Press("deal")};
    const BetJudgement judgement = JudgeCountedBets(events);
    EXPECT_EQ(judgement.deals, 4);
    EXPECT_EQ(judgement.wrong, (std::vector<std::string>{"chip 25 at running count -1",
                                                         "chip 25 at running count 0"}));
    // Judged from a later event on, the earlier deals do not count.
    EXPECT_EQ(JudgeCountedBets(events, 8).deals, 2);

    // Judged over the tables the program logged as read, as the program counted them: it
    // missed the first round's finished table, so that round stayed open until the finished
    // table it read next, whose cards closed it (A, K, A, Q: -4); the third deal's 25 chip is
    // then judged at that count, not at the count of the page's every table.
    const std::set<std::string> read =
        TablesReadInLog({"status: Monitoring game",
                         "table read: dealer [5C ??] player [2H 3D] count 3 advice stand",
                         "table read: dealer [AH QS] player [AC KD] count -4 advice deal"});
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read.count(TableKey(Table({"2H", "3D"}, {"5C", "??"}, kHitStand))), 1u);
    const BetJudgement missed = JudgeCountedBets(events, 0, &read);
    EXPECT_EQ(missed.deals, 4);
    EXPECT_EQ(missed.wrong, (std::vector<std::string>{"chip 25 at running count -4",
                                                      "chip 25 at running count 0"}));
}

// The count logged with each finished round against the Hi-Lo of the game's cards on the
// page: a split's hand set aside counts, and a new game starts again from nothing.
TEST(E2eJudge, RunningCountsAreTheHiLoOfTheGamesCards) {
    const json shuffle = {{"ev", "shuffle"}, {"reason", "game"}};
    json split = Table({"8D", "10C"}, {"6C", "10H", "9S"}, {"deal"});
    split["aside"] = {"8S", "3S", "9D"};
    const std::vector<json> events = {
        shuffle,
        Table({"5H", "4D"}, {"6S", "??"}, kAll),
        Table({"5H", "4D", "KC"}, {"6S", "QH", "2D"}, {"deal"}),
        Table({"8S", "8D"}, {"6C", "??"}, kAll),
        split,
        shuffle,
        Table({"AH", "KD"}, {"9C", "7S"}, {"deal"}),
    };
    // 5 4 K 6 Q 2: 2; then 8 8 . 6 10 . 3 9 9: nothing more, the hand set aside's 3 too; then
    // a new game: -2. The second round's count is logged wrong.
    const std::vector<std::string> log = {
        "table read: dealer [6S ??] player [5H 4D] count 3 advice double",
        "table read: dealer [6S QH 2D] player [5H 4D KC] count 2 advice deal",
        "table read: dealer [6C 10H 9S] player [8D 10C] aside [8S 3S 9D] count -1 advice deal",
        "table read: dealer [9C 7S] player [AH KD] count -2 advice deal",
    };
    const CountJudgement judgement = JudgeRunningCounts(events, log);
    EXPECT_EQ(judgement.rounds, 3);
    EXPECT_EQ(judgement.wrong,
              std::vector<std::string>{
                  "dealer [6C 10H 9S] player [8D 10C] aside [8S 3S 9D]: count -1, the page's 2"});
}

} // namespace
} // namespace tabrovo::e2e
