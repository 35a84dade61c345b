// The rounds kept for the history, judged by the practice table's own account of them: the
// fixtures' logs replayed reading by reading, as the board hands its readings over.

#include "CoachLogs.h"
#include "RecordingLog.h"
#include "TestFolder.h"
#include "history/HistoryQueries.h"
#include "journal/PlayJournal.h"
#include "journal/RoundKeeper.h"

#include <map>

#include <gtest/gtest.h>

namespace tabrovo::test {
namespace {

TableReport Report(const nlohmann::json& table) {
    TableReport report;
    report.table = ObservationOf(table);
    report.time = std::chrono::system_clock::now();
    return report;
}

std::vector<std::string> Names(const std::vector<Card>& cards) {
    std::vector<std::string> names;
    for (const Card& card : cards) {
        names.push_back(PageName(card));
    }
    return names;
}

std::string OutcomeOfResults(const std::vector<std::string>& results) {
    static const std::map<std::string, std::string> names = {{"win", "win"},
                                                             {"blackjack", "blackjack"},
                                                             {"push", "push"},
                                                             {"lose", "loss"},
                                                             {"bust", "bust"}};
    std::string outcome = names.at(results.front());
    for (const std::string& result : results) {
        outcome = names.at(result) == outcome ? outcome : "mixed";
    }
    return outcome;
}

// Presses the log marks as planned mistakes, within a round's events: plays made, and
// insurance taken.
int PlannedMistakes(const std::vector<nlohmann::json>& events, const PageRound& round) {
    int planned = 0;
    for (std::size_t i = round.firstEvent; i < round.endEvent && i < events.size(); ++i) {
        const auto& event = events[i];
        const bool made = event.value("control", "") == "insurance" || event.value("played", true);
        planned +=
            event.value("ev", "") == "press" && event.value("planned", false) && made ? 1 : 0;
    }
    return planned;
}

// The rounds kept against the page's own account. Where the readings cannot tell a decision
// (LookAlike), the round's actions may differ there, and its mistakes are not counted.
void ExpectRoundsMatch(const std::vector<RoundRecord>& kept,
                       const std::vector<nlohmann::json>& events) {
    const std::vector<PageRound> truth = PageRounds(events);
    ASSERT_EQ(kept.size(), truth.size());
    std::size_t untold = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i + 1));
        const RoundRecord& round = kept[i];
        std::vector<std::vector<std::string>> hands;
        for (const auto& hand : round.hands) {
            hands.push_back(Names(hand));
        }
        EXPECT_EQ(Names(round.dealer), truth[i].dealer);
        // Cards the table never showed are kept unseen ("??"): the second hand of split aces,
        // which never takes the table, and the last card of a hand that gave the table to the
        // next one at once. Such a round's outcome is unknown.
        bool unseen = false;
        for (auto& hand : hands) {
            while (!hand.empty() && hand.back() == "??") {
                hand.pop_back();
                unseen = true;
            }
        }
        if (truth[i].results.size() > truth[i].hands.size() && hands.size() > 1) {
            ASSERT_EQ(hands.size(), truth[i].results.size());
            hands.pop_back();
        }
        if (unseen) {
            EXPECT_EQ(hands, truth[i].hands);
            EXPECT_EQ(round.outcome, Outcome::Unknown);
        } else {
            EXPECT_EQ(hands, truth[i].hands);
            EXPECT_EQ(OutcomeName(round.outcome), OutcomeOfResults(truth[i].results));
        }
        EXPECT_EQ(round.bet, truth[i].bet);
        std::vector<std::string> actions;
        for (const Play action : round.actions) {
            actions.emplace_back(PlayName(action));
        }
        ASSERT_EQ(actions.size(), truth[i].actions.size())
            << ::testing::PrintToString(actions) << " v "
            << ::testing::PrintToString(truth[i].actions);
        bool told = true;
        for (std::size_t a = 0; a < actions.size(); ++a) {
            if (actions[a] != truth[i].actions[a]) {
                EXPECT_TRUE(LookAlike(actions[a], truth[i].actions[a], truth[i]))
                    << actions[a] << " kept for " << truth[i].actions[a];
                told = false;
            }
        }
        if (!told) {
            ++untold;
            continue;
        }
        EXPECT_EQ(static_cast<int>(round.mistakes.size()), PlannedMistakes(events, truth[i]));
    }
    // The look-alikes are rare: a guess must not pass for the rule.
    EXPECT_LE(untold * 10, truth.size());
}

// Every round of the log is kept once, with the cards, the decisions and the outcome the game
// itself gave, and with exactly the planned mistakes.
TEST(RoundKeeper, KeepsEveryRoundOfTheLogAsTheGameSettledIt) {
    Grader grader;
    for (const char* name : kCoachLogs) {
        SCOPED_TRACE(name);
        const std::vector<nlohmann::json> events = ReadCoachLog(name);
        RoundKeeper keeper(grader);
        std::vector<RoundRecord> kept;
        for (const auto& event : events) {
            if (event.value("ev", "") != "table") {
                continue;
            }
            for (RoundRecord& round : keeper.Observe(Report(event)).rounds) {
                kept.push_back(std::move(round));
            }
        }
        if (auto last = keeper.Close()) {
            kept.push_back(std::move(*last));
        }
        ExpectRoundsMatch(kept, events);
    }
}

// A dealer's blackjack settles a round as soon as it is dealt: the first reading of it may show
// it over. Such a round is kept, once; a finished table read first thing is not, since an
// earlier run may have kept it.
TEST(RoundKeeper, ARoundFirstSeenOverIsKeptOnce) {
    const auto table = [](const char* dealer, const char* player, bool deal) {
        return Report(nlohmann::json{{"dealer", nlohmann::json::parse(dealer)},
                                     {"player", nlohmann::json::parse(player)},
                                     {"buttons", deal ? nlohmann::json{"deal"} : nlohmann::json{}},
                                     {"insurance", false},
                                     {"chip", 10}});
    };
    Grader grader;
    RoundKeeper keeper(grader);
    const auto kept = [&](const TableReport& report) {
        std::vector<std::string> dealers;
        for (const RoundRecord& round : keeper.Observe(report).rounds) {
            dealers.push_back(::testing::PrintToString(Names(round.dealer)));
        }
        return dealers;
    };
    using Dealers = std::vector<std::string>;
    const std::string bankBlackjack =
        ::testing::PrintToString(std::vector<std::string>{"KS", "AD"});

    // Read first thing: perhaps an earlier run's round.
    EXPECT_EQ(kept(table(R"(["9S","7H","8C"])", R"(["10H","9D"])", true)), Dealers{});
    EXPECT_EQ(kept(table(R"(["5H","??"])", R"(["10H","2D"])", false)), Dealers{});
    EXPECT_EQ(kept(table(R"(["5H","9C","8D"])", R"(["10H","2D"])", true)).size(), 1u);
    // The next round over at its first reading, and read again.
    EXPECT_EQ(kept(table(R"(["KS","AD"])", R"(["10C","7D"])", true)), Dealers{bankBlackjack});
    EXPECT_EQ(kept(table(R"(["KS","AD"])", R"(["10C","7D"])", true)), Dealers{});
    // After an empty table (a new game), even the same cards are a new round.
    EXPECT_EQ(kept(table("[]", "[]", false)), Dealers{});
    EXPECT_EQ(kept(table(R"(["KS","AD"])", R"(["10C","7D"])", true)), Dealers{bankBlackjack});
    EXPECT_FALSE(keeper.Close().has_value());
}

// Six decks hold every card six times: the next deal may show the same up card and a first card
// of the same rank as the round just kept. It is a round of its own, kept with its decisions,
// not taken for the table of the round before (whose decisions then came after its round was
// kept, and the round was lost).
TEST(RoundKeeper, ADealThatRepeatsTheLastRoundsFirstCardsIsANewRound) {
    const auto table = [](const char* dealer, const char* player, std::vector<std::string> buttons,
                          bool insurance) {
        return Report(nlohmann::json{{"dealer", nlohmann::json::parse(dealer)},
                                     {"player", nlohmann::json::parse(player)},
                                     {"buttons", buttons},
                                     {"insurance", insurance},
                                     {"chip", 10}});
    };
    Grader grader;
    RoundKeeper keeper(grader);
    std::vector<RoundRecord> kept;
    std::vector<Grade> grades;
    for (const TableReport& report : {
             table(R"(["AS","??"])", R"(["10H","6D"])", {"hit", "stand", "double"}, true),
             // Insurance taken, and the dealer has blackjack.
             table(R"(["AS","KD"])", R"(["10H","6D"])", {"deal"}, false),
             table(R"(["AS","??"])", R"(["10C","8D"])", {"hit", "stand", "double"}, true),
             // Declined by a stand.
             table(R"(["AS","6C"])", R"(["10C","8D"])", {"deal"}, false),
         }) {
        KeptReading reading = keeper.Observe(report);
        grades.insert(grades.end(), reading.grades.begin(), reading.grades.end());
        for (RoundRecord& round : reading.rounds) {
            kept.push_back(std::move(round));
        }
    }
    EXPECT_EQ(grades.size(), 3u);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(Names(kept[0].hands[0]), (std::vector<std::string>{"10H", "6D"}));
    EXPECT_EQ(kept[0].actions.size(), 1u);
    EXPECT_EQ(Names(kept[1].hands[0]), (std::vector<std::string>{"10C", "8D"}));
    EXPECT_EQ(Names(kept[1].dealer), (std::vector<std::string>{"AS", "6C"}));
    EXPECT_EQ(kept[1].actions, (std::vector<Play>{Play::InsuranceDeclined, Play::Stand}));
    EXPECT_EQ(kept[1].outcome, Outcome::Win);
    EXPECT_FALSE(keeper.Close().has_value());
}

// After a split the table shows the hand not in play set aside, the first with every card it
// took (the hit to 21 that handed the turn on at once too): the history keeps those cards, not a
// card never seen.
TEST(RoundKeeper, ASplitsFirstHandIsKeptWithTheCardsItShowsSetAside) {
    const auto table = [](const char* player, const char* aside, const char* dealer,
                          std::vector<std::string> buttons) {
        nlohmann::json event{{"dealer", nlohmann::json::parse(dealer)},
                             {"player", nlohmann::json::parse(player)},
                             {"buttons", buttons},
                             {"insurance", false},
                             {"chip", 10}};
        if (std::string(aside) != "[]") {
            event["aside"] = nlohmann::json::parse(aside);
        }
        return Report(event);
    };
    Grader grader;
    RoundKeeper keeper(grader);
    std::vector<RoundRecord> kept;
    for (const TableReport& report : {
             table(R"(["8S","8D"])", "[]", R"(["9C","??"])", {"hit", "stand", "double", "split"}),
             table(R"(["8S"])", R"(["8D"])", R"(["9C","??"])", {}),
             table(R"(["8S","3D"])", R"(["8D","10C"])", R"(["9C","??"])",
                   {"hit", "stand", "double"}),
             table(R"(["8D","10C"])", R"(["8S","3D","10H"])", R"(["9C","??"])", {"hit", "stand"}),
             table(R"(["8D","10C"])", R"(["8S","3D","10H"])", R"(["9C","7H","6D"])", {"deal"}),
             // Split aces take a card each and end the turn: the second hand never takes the
             // table, and is kept as it lies set aside.
             table(R"(["AS","AD"])", "[]", R"(["6C","??"])", {"hit", "stand", "double", "split"}),
             table(R"(["AS","5C"])", R"(["AD","KH"])", R"(["6C","10D","2S"])", {"deal"}),
         }) {
        for (RoundRecord& round : keeper.Observe(report).rounds) {
            kept.push_back(std::move(round));
        }
    }
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_EQ(kept[0].hands.size(), 2u);
    EXPECT_EQ(Names(kept[0].hands[0]), (std::vector<std::string>{"8S", "3D", "10H"}));
    EXPECT_EQ(Names(kept[0].hands[1]), (std::vector<std::string>{"8D", "10C"}));
    EXPECT_EQ(kept[0].outcome, Outcome::Win);
    ASSERT_EQ(kept[1].hands.size(), 2u);
    EXPECT_EQ(Names(kept[1].hands[0]), (std::vector<std::string>{"AS", "5C"}));
    EXPECT_EQ(Names(kept[1].hands[1]), (std::vector<std::string>{"AD", "KH"}));
    EXPECT_EQ(kept[1].outcome, Outcome::Mixed);
    // Not a stand: the second hand lies set aside.
    ASSERT_EQ(kept[1].actions.size(), 1u);
    EXPECT_EQ(kept[1].actions[0], Play::Split);
}

// A decision is graded against the count and options its table was advised with; where no
// record of them is left, it is not graded at all rather than against a count of 0 and the
// default options, and the log says so.
TEST(RoundKeeper, ADecisionWhoseAdviceIsNotKnownIsNotGraded) {
    Grader grader;
    InferredAction insured;
    insured.action = Play::InsuranceTaken;
    insured.certainty = Certainty::Certain;
    insured.candidates = {Play::InsuranceTaken};
    insured.player = SuitedHand(nlohmann::json{"10H", "6D"});
    insured.upCard = Card{Rank::kAce, Suit::kClubs};
    insured.round = 4;
    insured.tableReading = 17;
    // Insurance is advised from a running count of 3.
    const AdvisedWith atThree{3, {}};
    EXPECT_EQ(GradeDecision(grader, insured, &atThree).verdict, Verdict::Matched);
    const AdvisedWith atZero{0, {}};
    EXPECT_EQ(GradeDecision(grader, insured, &atZero).verdict, Verdict::Mistake);
    test::RecordingLog log;
    const Grade unknown = GradeDecision(grader, insured, nullptr);
    EXPECT_EQ(unknown.verdict, Verdict::Ungraded);
    EXPECT_EQ(unknown.reason, "the advice for its table is not known");
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "coach: the advice for the insurance taken of round 4 (reading "
                        "17) is not known; it is not graded"));
}

// What a round is worth, by the table's rules.
TEST(RoundKeeper, SettlesEachHandAgainstTheDealer) {
    const auto cards = [](const std::vector<std::string>& names) {
        const CardSet set = SuitedHand(names);
        return std::vector<Card>(set.begin(), set.end());
    };
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> hands;
        std::vector<std::string> dealer;
        std::vector<bool> doubled;
        bool insurance;
        Outcome outcome;
        double result;
    } cases[] = {
        {"blackjack pays 3 to 2",
         {{"AS", "KD"}},
         {"9C", "8H"},
         {false},
         false,
         Outcome::Blackjack,
         1.5},
        {"two blackjacks push", {{"AS", "KD"}}, {"AC", "QH"}, {false}, false, Outcome::Push, 0.0},
        {"a doubled win pays twice",
         {{"5S", "6D", "9H"}},
         {"10C", "7H"},
         {true},
         false,
         Outcome::Win,
         2.0},
        {"a doubled bust loses twice",
         {{"8S", "6D", "KH"}},
         {"10C", "??"},
         {true},
         false,
         Outcome::Bust,
         -2.0},
        {"split hands that differ",
         {{"8S", "10D"}, {"8H", "9C"}},
         {"10C", "8H"},
         {false, false},
         false,
         Outcome::Mixed,
         -1.0},
        {"21 after a split is no blackjack",
         {{"AS", "KD"}, {"AH", "5C"}},
         {"10C", "10H"},
         {false, false},
         false,
         Outcome::Mixed,
         0.0},
        {"insurance against a blackjack",
         {{"10S", "9D"}},
         {"AC", "KH"},
         {false},
         true,
         Outcome::Loss,
         0.0},
        {"insurance lost", {{"10S", "9D"}}, {"AC", "7H"}, {false}, true, Outcome::Win, 0.5},
        {"five cards stand and lose to 21",
         {{"2S", "3D", "4H", "2C", "5S"}},
         {"10C", "AH"},
         {false},
         false,
         Outcome::Loss,
         -1.0},
        {"a hole card never seen",
         {{"10S", "9D"}},
         {"10C", "??"},
         {false},
         false,
         Outcome::Unknown,
         0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Card>> hands;
        for (const auto& hand : c.hands) {
            hands.push_back(cards(hand));
        }
        const Settlement settled = Settle(hands, cards(c.dealer), c.doubled, c.insurance);
        EXPECT_EQ(settled.outcome, c.outcome);
        EXPECT_DOUBLE_EQ(settled.resultBets, c.result);
    }
}

// The journal off the reading thread: the history holds the same rounds, in one game per
// game the log played, and the coach speaks once for each of the user's graded decisions.
TEST(PlayJournal, KeepsTheRoundsInTheHistoryAndGradesTheUsersPlay) {
    const TestFolder folder("tabrovo-journal");
    const std::vector<nlohmann::json> events = ReadCoachLog(kCoachLogs[0]);
    std::vector<CoachNote> notes;
    std::mutex notesMutex;
    {
        HistoryStore history(folder.Path());
        SessionRecord session;
        session.start = std::chrono::system_clock::now();
        session.desktop = "test";
        PlayJournal journal(&history, session, [&](const CoachNote& note) {
            const std::lock_guard guard(notesMutex);
            notes.push_back(note);
        });
        for (const auto& event : events) {
            if (event.value("ev", "") == "table") {
                journal.Reading(Report(event));
            } else if (event.value("ev", "") == "game") {
                journal.GameOver(event["score"].get<int>(), std::chrono::system_clock::now());
            }
        }
        journal.Flush();
    }
    const HistoryQueries queries(folder.Path() / kHistoryFileName);
    const std::vector<RoundRecord> rounds = queries.Rounds();
    ExpectRoundsMatch(rounds, events);
    const auto games = queries.Games();
    std::vector<std::int64_t> scores;
    for (const auto& game : games) {
        scores.push_back(game.score);
    }
    std::vector<std::int64_t> logged;
    for (const auto& event : events) {
        if (event.value("ev", "") == "game") {
            logged.push_back(event["score"].get<int>());
        }
    }
    EXPECT_EQ(scores, logged);

    int mistakes = 0;
    for (const RoundRecord& round : rounds) {
        mistakes += static_cast<int>(round.mistakes.size());
    }
    const auto flagged = std::count_if(notes.begin(), notes.end(), [](const CoachNote& note) {
        return note.grade.verdict == Verdict::Mistake;
    });
    EXPECT_EQ(flagged, mistakes);
    ASSERT_FALSE(notes.empty());
    for (const CoachNote& note : notes) {
        EXPECT_LE(note.words.shortText.size(), kShortWordsLimit) << note.words.shortText;
    }
}

} // namespace
} // namespace tabrovo::test
