/*
 * These tests run HistoryStore against real files and then read what landed, through
 * HistoryQueries or a raw sqlite::Database. Records pass through BeginSession, BeginGame,
 * RecordRound, EndGame and EndSession. Flush is called before State() is read, and leaving a
 * store's scope writes whatever remains. For this reason most reads happen after that scope
 * closes. The failure cases are damaged or newer files, unwritable places, a full disk and a kill.
 * They check the condition and message State() reports, and what the file holds afterwards. Tests
 * that change the user or a resource limit, or that kill the program, run in a forked child so the
 * test process itself is untouched.
 */
#include "history/HistoryStore.h"

#include "HistoryFixtures.h"
#include "RecordingLog.h"
#include "TestFolder.h"
#include "history/HistoryQueries.h"
#include "history/HistorySchema.h"
#include "history/Sqlite.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;
using test::At;

// Runs `body` in a child process and answers its exit status, or 128 + the signal that ended
// it. The child never returns into the test framework.
int InChild(const std::function<int()>& body) {
    // The child uses _exit rather than exit, so its copy of static objects and buffered output is
    // not flushed or destroyed a second time.
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit returns its code. A death by SIGKILL (9) returns 137, so the small codes the
    // children return for failed checks never look like a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::int64_t Count(const fs::path& path, const std::string& table) {
    // Each call opens the file afresh, so it counts whatever the store committed before this
    // point.
    sqlite::Database database(path, sqlite::OpenMode::ReadOnly);
    return database.QueryInteger("SELECT COUNT(*) FROM " + table);
}

TEST(HistoryStoreTest, SessionsGamesAndRoundsReadBackAsGiven) {
    const test::TestFolder folder("tabrovo-history");
    RoundRecord split =
        test::Round(At(2026, 1, 5, 10, 2), Actor::User, {Play::Split, Play::Hit, Play::Stand}, -2.0,
                    {{"pair 8,8 v 10", Play::Split, Play::Stand, 0.4},
                     {"hard 12 v 10", Play::Hit, Play::Stand, 0.05}});
    // After the split there are two hands, and the second holds a single card. This checks that
    // hands of unequal length read back as written.
    split.hands = {{{8, Suit::kHearts}, {3, Suit::kClubs}}, {{8, Suit::kSpades}}};
    split.outcome = Outcome::Mixed;
    // The advice is set explicitly so the round carries a value of its own rather than one derived
    // from its actions.
    split.advice = Play::Split;
    const RoundRecord plain = test::Round(At(2026, 1, 5, 10, 1), Actor::Auto, {Play::Stand}, 1.5);
    {
        HistoryStore store(folder.Path());
        const SessionId session = store.BeginSession(test::Session(At(2026, 1, 5, 10)));
        const GameId game = store.BeginGame(session, test::Game(At(2026, 1, 5, 10)));
        // RecordRound answers 1, then 2, in the order the rounds were handed to this store.
        EXPECT_EQ(store.RecordRound(game, plain), 1U);
        EXPECT_EQ(store.RecordRound(game, split), 2U);
        store.EndGame(game, At(2026, 1, 5, 10, 30), 4200, -150);
        store.EndSession(session, At(2026, 1, 5, 11));
        // The writer writes what is queued when the store goes.
    }
    // Reading goes through a separate HistoryQueries on the file path, after the store's scope has
    // closed.
    const HistoryQueries queries(folder.Path() / kHistoryFileName);
    const auto sessions = queries.Sessions();
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(sessions[0].start, At(2026, 1, 5, 10));
    EXPECT_EQ(sessions[0].end, At(2026, 1, 5, 11));
    EXPECT_EQ(sessions[0].desktop, "x11 openbox");
    EXPECT_EQ(sessions[0].options, "[Options]\ncardCount=1\n");
    const auto games = queries.Games();
    ASSERT_EQ(games.size(), 1U);
    // Ids are compared to what reading returns, because that is the link the file itself keeps
    // between tables.
    EXPECT_EQ(games[0].sessionId, sessions[0].id);
    EXPECT_EQ(games[0].end, At(2026, 1, 5, 10, 30));
    EXPECT_EQ(games[0].score, 4200);
    EXPECT_EQ(games[0].tokens, -150);

    const auto rounds = queries.Rounds();
    ASSERT_EQ(rounds.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        const RoundRecord& expected = i == 0 ? plain : split;
        const RoundRecord& read = rounds[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(read.gameId, games[0].id);
        EXPECT_EQ(read.sessionId, sessions[0].id);
        EXPECT_EQ(read.time, expected.time);
        EXPECT_EQ(read.hands, expected.hands);
        EXPECT_EQ(read.dealer, expected.dealer);
        EXPECT_EQ(read.runningCount, expected.runningCount);
        EXPECT_EQ(read.advice, expected.advice);
        EXPECT_EQ(read.cell, expected.cell);
        EXPECT_EQ(read.actor, expected.actor);
        EXPECT_EQ(read.actions, expected.actions);
        EXPECT_EQ(read.outcome, expected.outcome);
        // Exact double equality holds here, because 1.5 and -2.0 are exactly representable.
        EXPECT_EQ(read.resultBets, expected.resultBets);
        EXPECT_EQ(read.bet, expected.bet);
        EXPECT_EQ(read.mistakes, expected.mistakes);
    }
}

// Two threads record at once, each its own game: every round is there, each game's in the
// order its thread gave them.
TEST(HistoryStoreTest, TwoThreadsRecordingAtOnceLoseNothing) {
    const test::TestFolder folder("tabrovo-history");
    constexpr int kRounds = 3000;
    {
        HistoryStore store(folder.Path());
        const SessionId session = store.BeginSession(test::Session(At(2026, 2, 1)));
        // Each thread opens its own game and tags its rounds with consecutive bets from first. A
        // bet therefore shows both which thread made the round and its place in that thread's
        // order.
        const auto record = [&](std::int64_t first) {
            const GameId game = store.BeginGame(session, test::Game(At(2026, 2, 1)));
            for (int i = 0; i < kRounds; ++i) {
                RoundRecord round = test::Round(At(2026, 2, 1), Actor::Auto, {}, 0.0);
                round.bet = first + i;
                store.RecordRound(game, std::move(round));
            }
        };
        std::thread one(record, 0);
        // Starting at 100000 keeps the two bet ranges apart: 0 to 2999 and 100000 to 102999.
        std::thread two(record, 100000);
        one.join();
        two.join();
        // Flush runs after both joins, so all 6000 rounds have been handed over before State() is
        // checked.
        store.Flush();
        EXPECT_EQ(store.State().condition, HistoryCondition::Ready);
    }
    const auto rounds = HistoryQueries(folder.Path() / kHistoryFileName).Rounds();
    ASSERT_EQ(rounds.size(), 2U * kRounds);
    // Rounds are grouped by game, keeping the order Rounds() returned them in. Each group should
    // then read back in its own thread's order.
    std::map<std::int64_t, std::vector<std::int64_t>> betsByGame;
    for (const RoundRecord& round : rounds) {
        betsByGame[round.gameId].push_back(round.bet);
    }
    ASSERT_EQ(betsByGame.size(), 2U);
    for (const auto& [game, bets] : betsByGame) {
        SCOPED_TRACE(game);
        ASSERT_EQ(bets.size(), std::size_t{kRounds});
        for (int i = 1; i < kRounds; ++i) {
            // Each bet must be exactly one more than the one before. A gap would mean a lost
            // round, and a step back would mean rounds written out of order.
            EXPECT_EQ(bets[i], bets[i - 1] + 1);
        }
    }
}

// A file that cannot serve is set aside under a name that says why, and a new one takes the
// rounds; the state says so for the status line.
TEST(HistoryStoreTest, ADamagedOrNewerFileIsKeptAsideAndANewOneStarted) {
    // Each case spoils the file at the history path before any store opens it. The store on that
    // folder must then set the file aside, start a new one and keep taking rounds.
    const struct {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string kind, message;
    } cases[] = {
        {"garbage",
         [](const fs::path& path) {
             std::ofstream file(path, std::ios::binary);
             for (int i = 0; i < 4096; ++i) {
                 // This writes 4096 bytes that are not a SQLite database.
                 file.put(static_cast<char>((i * 7919) % 251));
             }
         },
         "damaged", "History kept aside: damaged; a new one started"},
        {"truncated",
         [](const fs::path& path) {
             {
                 // This is a real history with 500 rounds, written out when this inner store's
                 // scope ends and before the file is cut.
                 HistoryStore store(path.parent_path());
                 const GameId game = store.BeginGame(
                     store.BeginSession(test::Session(At(2026, 1, 1))), test::Game(At(2026, 1, 1)));
                 for (int i = 0; i < 500; ++i) {
                     store.RecordRound(game, test::Round(At(2026, 1, 1), Actor::Auto, {}, 0.0));
                 }
             }
             // The pages the schema points to are cut off.
             fs::resize_file(path, fs::file_size(path) / 3);
         },
         "damaged", "History kept aside: damaged; a new one started"},
        {"newer",
         [](const fs::path& path) {
             sqlite::Database database(path, sqlite::OpenMode::ReadWriteCreate);
             // The result is a valid WAL database whose user_version of 99 is above any version
             // the store knows.
             database.Execute("PRAGMA journal_mode = WAL; CREATE TABLE future (x); "
                              "PRAGMA user_version = 99;");
         },
         "newer", "History kept aside: made by a newer Tabrovo; a new one started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TestFolder folder("tabrovo-history-" + c.name);
        const fs::path path = folder.Path() / kHistoryFileName;
        c.make(path);
        // The size is taken before the store touches the file, so the file kept aside can be
        // compared with it.
        const std::uintmax_t size = fs::file_size(path);
        const test::RecordingLog log;
        {
            HistoryStore store(folder.Path());
            store.Flush();
            const HistoryState state = store.State();
            EXPECT_EQ(state.condition, HistoryCondition::KeptAside);
            EXPECT_EQ(state.message, c.message);
            // The kept-aside name contains the history file name, a dot, the kind and a dash, such
            // as "<name>.damaged-". Whatever follows the dash is not checked.
            EXPECT_NE(state.keptAside.filename().string().find(std::string(kHistoryFileName) + "." +
                                                               c.kind + "-"),
                      std::string::npos)
                << state.keptAside;
            if (c.kind == "damaged") {
                // A damaged file must be moved with its bytes unchanged, so its size matches the
                // size recorded before.
                EXPECT_EQ(fs::file_size(state.keptAside), size);
            } else {
                // A newer file set aside is still a readable database that keeps its version, 99.
                sqlite::Database aside(state.keptAside, sqlite::OpenMode::ReadOnly);
                EXPECT_EQ(aside.QueryInteger("PRAGMA user_version"), 99);
            }
            // After setting the file aside, the store must accept new records into a fresh file.
            const GameId game = store.BeginGame(store.BeginSession(test::Session(At(2026, 3, 1))),
                                                test::Game(At(2026, 3, 1)));
            store.RecordRound(game, test::Round(At(2026, 3, 1), Actor::User, {}, 1.0));
        }
        // The log is checked after the store's scope ends, once everything it logs has been
        // written.
        EXPECT_TRUE(log.Has(LogLevel::Warning, "kept as")) << c.name;
        // The path now names the new file. It holds only the one round recorded after the old file
        // was set aside.
        EXPECT_EQ(Count(path, "rounds"), 1);
    }
}

// As root a folder's permissions stop nothing, but a directory where the file should be does:
// SQLite cannot open it. The history pauses, says it once, drops what comes, and takes up
// writing again, with the session and game it was told of while paused, once it can.
TEST(HistoryStoreTest, AnUnwritablePlacePausesTheHistoryUntilItCanWrite) {
    const test::TestFolder folder("tabrovo-history");
    const fs::path path = folder.Path() / kHistoryFileName;
    // A directory at the file's own path stops SQLite from opening it, whatever the permissions.
    fs::create_directory(path);
    const test::RecordingLog log;
    HistoryStoreOptions options;
    // A zero retry interval lets the store try to open again without waiting. The single record
    // after the directory is removed relies on this to resume writing.
    options.retryInterval = std::chrono::milliseconds(0);
    HistoryStore store(folder.Path(), options);
    store.Flush();
    EXPECT_EQ(store.State().condition, HistoryCondition::Paused);
    // rfind from position 0 returning 0 is a prefix test. The message must start with this text
    // and the path, and the rest is not checked.
    EXPECT_EQ(store.State().message.rfind("History paused: cannot open " + path.string(), 0), 0U)
        << store.State().message;

    // A session and a game can be begun while paused, and they still return ids for later calls.
    const SessionId session = store.BeginSession(test::Session(At(2026, 4, 1)));
    const GameId game = store.BeginGame(session, test::Game(At(2026, 4, 1)));
    for (int i = 0; i < 3; ++i) {
        store.RecordRound(game, test::Round(At(2026, 4, 1), Actor::Auto, {}, 0.0));
    }
    store.Flush();
    EXPECT_EQ(store.State().condition, HistoryCondition::Paused);
    const auto lines = log.Lines();
    // Exactly one "History paused" line is logged, across two Flushes and three dropped rounds.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) {
                                return line.second.find("History paused") != std::string::npos;
                            }),
              1);

    // Removing the directory frees the path, so the next attempt can create the file.
    fs::remove(path);
    RoundRecord later = test::Round(At(2026, 4, 1, 13), Actor::User, {}, 1.0);
    // A bet of 77 tells this round apart from the three dropped while paused.
    later.bet = 77;
    store.RecordRound(game, later);
    store.EndGame(game, At(2026, 4, 1, 14), 10, 20);
    store.Flush();
    EXPECT_EQ(store.State().condition, HistoryCondition::Ready);
    EXPECT_TRUE(log.Has(LogLevel::Info, "records were dropped while it was paused"));
    const HistoryQueries queries(path);
    const auto rounds = queries.Rounds();
    // Only the round recorded after resuming is present. The three dropped while paused are gone
    // for good.
    ASSERT_EQ(rounds.size(), 1U);
    EXPECT_EQ(rounds[0].bet, 77);
    const auto games = queries.Games();
    ASSERT_EQ(games.size(), 1U);
    // The round belongs to the game begun while paused, so that game's row was written on
    // resuming. Its tokens come from EndGame.
    EXPECT_EQ(rounds[0].gameId, games[0].id);
    EXPECT_EQ(games[0].tokens, 20);
    EXPECT_EQ(queries.Sessions().size(), 1U);
}

// The same for a user to whom the folder is read-only, run as that user in a child process.
TEST(HistoryStoreTest, AReadOnlyFolderPausesTheHistoryOfAnOrdinaryUser) {
    const test::TestFolder folder("tabrovo-history");
    const fs::path readOnly = folder.Path() / "read-only";
    fs::create_directory(readOnly);
    // The folder is left readable and searchable by everyone, with no write bit for anyone. Even
    // an ordinary owner then cannot create files in it, and only root would get past this.
    fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::remove);
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // When running as root, the child drops to another user. setgid must come before setuid,
    // because a process that is no longer root can no longer change its group.
    const int status = InChild([&] {
        // "nobody": any user other than the folder's owner.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            // Each failed check returns a code of its own, from 10 to 13. The parent expects 0,
            // which means every check passed.
            return 10;
        }
        HistoryStore store(readOnly);
        store.Flush();
        if (store.State().condition != HistoryCondition::Paused) {
            return 11;
        }
        // The message carries SQLite's own reason for failing to open.
        if (store.State().message.find("unable to open database file") == std::string::npos) {
            return 12;
        }
        const GameId game = store.BeginGame(store.BeginSession(test::Session(At(2026, 4, 2))),
                                            test::Game(At(2026, 4, 2)));
        store.RecordRound(game, test::Round(At(2026, 4, 2), Actor::Auto, {}, 0.0));
        store.Flush();
        // After a game and a round are recorded, the store must still be paused, since nothing can
        // be written there.
        return store.State().condition == HistoryCondition::Paused ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    // No file was created in the folder, which confirms the store wrote nothing there.
    EXPECT_FALSE(fs::exists(readOnly / kHistoryFileName));
}

// A disk that fills up mid-game: the file-size limit makes the kernel refuse writes the way a
// full disk does. The history pauses, the program goes on, and what was committed is intact.
TEST(HistoryStoreTest, AFullDiskPausesTheHistoryAndKeepsWhatWasWritten) {
    const test::TestFolder folder("tabrovo-history");
    const int status = InChild([&] {
        HistoryStore store(folder.Path());
        store.Flush();
        if (store.State().condition != HistoryCondition::Ready) {
            return 10;
        }
        // Room for a few rounds beyond the files as they are.
        const fs::path path = folder.Path() / kHistoryFileName;
        // The limit is the larger of the main file and its -wal file, plus 32 KiB. RLIMIT_FSIZE
        // caps how large any single file may grow.
        const rlim_t room =
            std::max(fs::file_size(path), fs::file_size(path.string() + "-wal")) + 32 * 1024;
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child. The store therefore sees a failed write, as it would on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, room};
        // The limit holds only in the forked child, so the parent can still read the file
        // afterwards.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 11;
        }
        const GameId game = store.BeginGame(store.BeginSession(test::Session(At(2026, 4, 3))),
                                            test::Game(At(2026, 4, 3)));
        // 300 rounds is more than the room holds. Some rounds commit before writes start to fail.
        for (int i = 0; i < 300; ++i) {
            store.RecordRound(game, test::Round(At(2026, 4, 3), Actor::Auto, {}, 0.0));
        }
        store.Flush();
        if (store.State().condition != HistoryCondition::Paused) {
            return 12;
        }
        // Still taking calls, and dropping them without a word more than the one said.
        store.RecordRound(game, test::Round(At(2026, 4, 3), Actor::Auto, {}, 0.0));
        store.Flush();
        // The message must begin with this text. What follows the colon is the write error and is
        // not checked.
        return store.State().message.rfind("History paused: cannot write: ", 0) == 0 ? 0 : 13;
    });
    ASSERT_EQ(status, 0);
    sqlite::Database database(folder.Path() / kHistoryFileName, sqlite::OpenMode::ReadOnly);
    // The parent checks the file after the child ends. It must pass the integrity check and hold
    // some rounds but fewer than 300, so the committed rounds stayed and the refused ones did not.
    EXPECT_EQ(database.QueryText("PRAGMA integrity_check"), "ok");
    const std::int64_t rounds = database.QueryInteger("SELECT COUNT(*) FROM rounds");
    EXPECT_GT(rounds, 0);
    EXPECT_LT(rounds, 300);
}

// The program killed mid-game: every round whose commit the child saw is in the file, and
// the file is whole.
TEST(HistoryStoreTest, AKilledProgramLosesNoCommittedRound) {
    const test::TestFolder folder("tabrovo-history");
    int pipeEnds[2];
    // The pipe carries each committed round's number from the child to the parent.
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        HistoryStoreOptions options;
        options.maxQueued = 1000000;
        // The callback runs with a round's number once that round is committed. Its raw bytes go
        // down the pipe, and a short write makes the child exit with 20.
        options.roundCommitted = [&](RoundNumber number) {
            if (write(pipeEnds[1], &number, sizeof number) != sizeof number) {
                _exit(20);
            }
        };
        HistoryStore store(folder.Path(), options);
        const GameId game = store.BeginGame(store.BeginSession(test::Session(At(2026, 5, 1))),
                                            test::Game(At(2026, 5, 1)));
        // The loop never ends on its own. The child leaves only through the parent's SIGKILL, or
        // through an exit code that the WIFSIGNALED check below reports as a failure.
        for (std::int64_t i = 1;; ++i) {
            RoundRecord round = test::Round(At(2026, 5, 1), Actor::User, {Play::Hit}, -1.0,
                                            {{"hard 12 v 3", Play::Stand, Play::Hit, 0.02}});
            // Setting the bet to the round number lets the bets in the file name the rounds the
            // parent was told of.
            round.bet = i;
            if (store.RecordRound(game, std::move(round)) != static_cast<RoundNumber>(i)) {
                _exit(21);
            }
            // The pause paces the loop so that commits arrive while the parent is reading.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // The parent closes its own write end. Once the child dies, no writer is left, so the final
    // drain reads to end of file instead of blocking.
    close(pipeEnds[1]);
    std::set<RoundNumber> committed;
    RoundNumber number = 0;
    // A writer that commits nothing must fail the test, not hang it.
    pollfd waiting{pipeEnds[0], POLLIN, 0};
    // Reading stops after 300 numbers, when a poll waits 30 seconds with no data, or when a read
    // comes up short.
    while (committed.size() < 300 && poll(&waiting, 1, 30000) == 1 &&
           read(pipeEnds[0], &number, sizeof number) == sizeof number) {
        committed.insert(number);
    }
    // The kill comes without warning and can land in the middle of a write.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    // What the child said before it died counts too.
    while (read(pipeEnds[0], &number, sizeof number) == sizeof number) {
        committed.insert(number);
    }
    close(pipeEnds[0]);
    // At least 300 commits must have been reported before the kill. Otherwise the checks below
    // would show little.
    ASSERT_GE(committed.size(), 300U);

    const fs::path path = folder.Path() / kHistoryFileName;
    {
        sqlite::Database database(path, sqlite::OpenMode::ReadWriteCreate);
        EXPECT_EQ(database.QueryText("PRAGMA integrity_check"), "ok");
        std::set<RoundNumber> stored;
        sqlite::Statement query(database, "SELECT bet FROM rounds");
        while (query.Step()) {
            // The bet column holds the round number, set when each round was made.
            stored.insert(static_cast<RoundNumber>(query.Integer(0)));
        }
        for (const RoundNumber one : committed) {
            EXPECT_TRUE(stored.contains(one)) << "round " << one;
        }
        // Rounds are written in order: nothing before the last committed is missing either.
        EXPECT_GE(stored.size(), *committed.rbegin());
        // Each round came with its mistake, in the same transaction.
        EXPECT_EQ(database.QueryInteger("SELECT COUNT(*) FROM mistakes"),
                  static_cast<std::int64_t>(stored.size()));
    }
    // A new store opened on the killed program's file must come up Ready rather than setting the
    // file aside.
    HistoryStore reopened(folder.Path());
    reopened.Flush();
    EXPECT_EQ(reopened.State().condition, HistoryCondition::Ready);
}

} // namespace
} // namespace tabrovo
