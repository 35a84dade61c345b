// `tabrovo --history` run as a user runs it, on a history written by the store: the summary's
// figures, the CSV file, the arguments it refuses, and a history it cannot use.

#include "ProgramRun.h"
#include "TestFolder.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::ReadAll;

// sys_days counts days in UTC, so At(2026, 1, 5, 10) is 10:00 UTC on 5 January. Program sets
// TZ=UTC, so that day starts where a --since date of 2026-01-05 would.
HistoryTime At(int year, unsigned month, unsigned day, int hour) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours(hour);
}

// Every round has the same hand: a 10 and a 6 (hard 16) against the dealer's ten, with the advice
// Hit and a bet of 10. Only the time, the actor, the actions, the result in bets and the mistakes
// differ between rounds.
RoundRecord Round(HistoryTime time, Actor actor, std::vector<Play> actions, double result,
                  std::vector<Mistake> mistakes = {}) {
    RoundRecord round;
    round.time = time;
    round.hands = {{{10, Suit::kHearts}, {6, Suit::kSpades}}};
    round.dealer = {{Rank::kTen, Suit::kClubs}};
    round.cell = "hard 16 v 10";
    round.advice = Play::Hit;
    round.actor = actor;
    round.actions = std::move(actions);
    round.resultBets = result;
    round.bet = 10;
    round.mistakes = std::move(mistakes);
    return round;
}

class HistoryCliTest : public ::testing::Test {
protected:
    // The program with these arguments, its data and log in the test's folder, no display,
    // days counted in UTC.
    Outcome Program(const std::vector<std::string>& arguments) const {
        // XDG_DATA_HOME points the program at data/tabrovo, the folder WriteWeek writes through
        // HistoryFolder. The check on the "history: " line confirms that path. TZ=UTC puts --since
        // day boundaries where At puts its times.
        return test::RunProgram(TABROVO_PROGRAM,
                                {"TZ=UTC", "XDG_DATA_HOME=" + (folder_.Path() / "data").string(),
                                 "XDG_STATE_HOME=" + (folder_.Path() / "state").string()},
                                arguments, folder_.Path());
    }

    fs::path HistoryFolder() const { return folder_.Path() / "data" / "tabrovo"; }

    // A week with two sessions: one of auto-play that won 300 tokens; one where the user
    // played three rounds (four decisions, one of them a mistake that cost 0.06 bets) and lost
    // 40 tokens.
    void WriteWeek() const {
        // One SessionRecord and one GameRecord are reused, with only their start changed before
        // the second session.
        HistoryStore store(HistoryFolder());
        SessionRecord session;
        session.start = At(2026, 1, 5, 10);
        const SessionId first = store.BeginSession(session);
        GameRecord game;
        game.start = At(2026, 1, 5, 10);
        const GameId one = store.BeginGame(first, game);
        // Auto-play rounds count as rounds but not as the user's decisions. Their results, +1 and
        // -1, stay out of the user's figures.
        store.RecordRound(one, Round(At(2026, 1, 5, 11), Actor::Auto, {Play::Hit}, 1.0));
        store.RecordRound(one, Round(At(2026, 1, 5, 11), Actor::Auto, {Play::Hit}, -1.0));
        store.EndGame(one, At(2026, 1, 5, 12), 900, 300);
        session.start = At(2026, 1, 9, 10);
        const SessionId second = store.BeginSession(session);
        game.start = At(2026, 1, 9, 10);
        const GameId two = store.BeginGame(second, game);
        // The user makes four decisions in all: hit and stand, then stand, then hit. Only the
        // stand of the second round is recorded as a mistake, so 3 of 4 decisions follow the
        // advice, 75.0 %. Its 0.06 bets over 3 user rounds is 0.02 per round, 2.00 per 100.
        store.RecordRound(two,
                          Round(At(2026, 1, 9, 11), Actor::User, {Play::Hit, Play::Stand}, 1.0));
        store.RecordRound(two, Round(At(2026, 1, 9, 11), Actor::User, {Play::Stand}, -1.0,
                                     {{"hard 16 v 10", Play::Hit, Play::Stand, 0.06}}));
        store.RecordRound(two, Round(At(2026, 1, 9, 11), Actor::User, {Play::Hit}, 0.0));
        store.EndGame(two, At(2026, 1, 9, 12), 100, -40);
    }

    test::TestFolder folder_{"tabrovo-history-cli"};
};

TEST_F(HistoryCliTest, TheSummaryCountsFromTheDayGiven) {
    WriteWeek();
    const struct {
        std::vector<std::string> arguments;
        std::string summary;
    } cases[] = {
        {{"--history"},
         "sessions: 2\n"
         "games: 2\n"
         "tokens: 300 won, 40 lost, +260 in all\n"
         "rounds: 5 (3 by the user, 2 on auto-play)\n"
         "accuracy: 75.0 % of the user's 4 decisions were the advice\n"
         "mistakes: 1, costing 2.00 bets per 100 of the user's rounds\n"},
        {{"--history", "--since", "2026-01-06"},
         "sessions: 1\n"
         "games: 1\n"
         "tokens: 0 won, 40 lost, -40 in all\n"
         "rounds: 3 (3 by the user, 0 on auto-play)\n"
         "accuracy: 75.0 % of the user's 4 decisions were the advice\n"
         "mistakes: 1, costing 2.00 bets per 100 of the user's rounds\n"},
        {{"--history", "--since=2026-02-01"},
         "sessions: 0\n"
         "games: 0\n"
         "tokens: 0 won, 0 lost, +0 in all\n"
         "rounds: 0 (0 by the user, 0 on auto-play)\n"
         "accuracy: no decisions by the user\n"
         "mistakes: no rounds by the user\n"},
    };
    for (const auto& c : cases) {
        // The last argument tells the cases apart, both when --since is separate and when it uses
        // "=".
        SCOPED_TRACE(c.arguments.back());
        const Outcome run = Program(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string path = (HistoryFolder() / kHistoryFileName).string();
        // The output begins with the history file's full path, which ties the summary to the file
        // WriteWeek wrote.
        EXPECT_EQ(run.out.rfind("history: " + path + ", ", 0), 0U) << run.out;
        EXPECT_NE(run.out.find("\n" + c.summary), std::string::npos) << run.out;
    }
    // The user's results: +1, -1, 0; mean 0; band 1.96 * sqrt(1 / 3) = 1.1316 bets.
    const Outcome all = Program({"--history"});
    // The band of ±1.1316 bets per round, times 100, gives ±113.16 per 100 rounds, printed as
    // ±113.2.
    EXPECT_NE(all.out.find("results user: +0.0 bets per 100 rounds, 95 % between -113.2 and "
                           "+113.2 (3 rounds)\n"),
              std::string::npos)
        << all.out;
    // The habit line gathers the user's recorded mistakes by cell and play: here one stand on hard
    // 16 v 10, costing 0.06 bets.
    EXPECT_NE(all.out.find("habit: hard 16 v 10, stand: 1 times, 0.06 bets\n"), std::string::npos)
        << all.out;
}

TEST_F(HistoryCliTest, TheRoundsGoToTheCsvFile) {
    WriteWeek();
    const fs::path csv = folder_.Path() / "rounds.csv";
    const Outcome run = Program({"--history", "--since", "2026-01-06", "--csv", csv.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("csv: 3 rounds written to " + csv.string() + "\n"), std::string::npos)
        << run.out;
    const std::string text = ReadAll(csv);
    // Three rounds plus one more line make four line ends. Rows end in "\r\n", and counting '\n'
    // counts each of them once.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    // The field "hit,stand" is quoted because it holds a comma, as CSV requires.
    EXPECT_NE(text.find(",user,10h 6s,10c,0,hit,hard 16 v 10,\"hit,stand\",unknown,1,10,,0\r\n"),
              std::string::npos)
        << text;

    // The folder "none" does not exist, so the file cannot be written. The arguments themselves
    // are valid, so the status is 1 rather than 2.
    const Outcome refused = Program({"--history", "--csv", (folder_.Path() / "none" / "x.csv")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("tabrovo: cannot write "), std::string::npos) << refused.err;
}

TEST_F(HistoryCliTest, WrongArgumentsEndWithStatusTwo) {
    // The cases are a date that does not exist (30 February), --since without its value, --since
    // without --history, and an empty --csv path.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--history", "--since", "2026-02-30"},
             {"--history", "--since"},
             {"--since", "2026-01-01"},
             {"--history", "--csv="},
         }) {
        SCOPED_TRACE(arguments.back());
        const Outcome run = Program(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("(see 'tabrovo --help')"), std::string::npos) << run.err;
    }
    // No history folder is created, so the arguments are refused before any history is opened or
    // made.
    EXPECT_FALSE(fs::exists(HistoryFolder()));
}

// A damaged file is set aside and said; a place the history cannot be written ends with 1.
TEST_F(HistoryCliTest, AHistoryItCannotUseIsSaid) {
    fs::create_directories(HistoryFolder());
    // 2048 bytes of 'x' are no SQLite database. The store sets the file aside and starts a new,
    // empty history.
    std::ofstream(HistoryFolder() / kHistoryFileName) << std::string(2048, 'x');
    const Outcome damaged = Program({"--history"});
    // A history set aside still gives a summary and status 0. The notice goes to standard error
    // only.
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(damaged.err, "tabrovo: History kept aside: damaged; a new one started\n");
    EXPECT_NE(damaged.out.find("\nsessions: 0\n"), std::string::npos) << damaged.out;

    fs::remove(HistoryFolder() / kHistoryFileName);
    // A directory in the file's place cannot be opened as the history. This ends with status 1 and
    // nothing printed on standard output.
    fs::create_directory(HistoryFolder() / kHistoryFileName);
    const Outcome blocked = Program({"--history"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err.rfind("tabrovo: History paused: cannot open ", 0), 0U) << blocked.err;
    EXPECT_EQ(blocked.out, "");
}

} // namespace
} // namespace tabrovo
