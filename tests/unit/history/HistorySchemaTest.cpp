/*
 * These tests check the schema a new store creates, the migration of an old file, and the rule
 * that each migration step applies whole or not at all. Files are written by HistoryStore and then
 * checked through a separate read-only sqlite::Database or HistoryQueries. The store's scope is
 * closed first, so its writes are finished before anything is read.
 */
#include "history/HistorySchema.h"

#include "HistoryFixtures.h"
#include "TestFolder.h"
#include "history/HistoryQueries.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using test::At;

// This lists the table names in alphabetical order, because of the ORDER BY. That is why the
// expected lists below are sorted.
std::vector<std::string> Tables(sqlite::Database& database) {
    sqlite::Statement query(database,
                            "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    std::vector<std::string> names;
    while (query.Step()) {
        names.push_back(query.Text(0));
    }
    return names;
}

TEST(HistorySchemaTest, ANewStoreStartsTheNewestSchemaInWalMode) {
    const test::TestFolder folder("tabrovo-history");
    {
        HistoryStore store(folder.Path());
        // Flush comes before State() is read, so the condition reflects the opened file and not a
        // store still starting up.
        store.Flush();
        EXPECT_EQ(store.State().condition, HistoryCondition::Ready);
    }
    // The file is opened read-only after the store is gone, so the check sees only what was
    // committed.
    sqlite::Database database(folder.Path() / kHistoryFileName, sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(database.QueryInteger("PRAGMA user_version"), HistorySchemaVersion());
    EXPECT_EQ(database.QueryText("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Tables(database),
              (std::vector<std::string>{"games", "mistakes", "rounds", "sessions"}));
}

// A file as the first version wrote it, with one round, is brought up to date with its round.
TEST(HistorySchemaTest, AVersionOneFileIsMigratedAndKeepsItsRounds) {
    const test::TestFolder folder("tabrovo-history");
    const auto path = folder.Path() / kHistoryFileName;
    {
        // This builds a version-1 file by hand. It has no mistakes table and no nullable advice,
        // and user_version is 1, so the store must run every later step.
        sqlite::Database old(path, sqlite::OpenMode::ReadWriteCreate);
        old.Execute(R"sql(
            CREATE TABLE sessions (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL,
                end_ms INTEGER, desktop TEXT NOT NULL, options TEXT NOT NULL);
            CREATE TABLE games (id INTEGER PRIMARY KEY, session_id INTEGER REFERENCES sessions(id),
                start_ms INTEGER NOT NULL, end_ms INTEGER, score INTEGER NOT NULL DEFAULT 0,
                tokens INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE rounds (id INTEGER PRIMARY KEY, game_id INTEGER REFERENCES games(id),
                session_id INTEGER REFERENCES sessions(id), time_ms INTEGER NOT NULL,
                hands TEXT NOT NULL, dealer TEXT NOT NULL, running_count INTEGER NOT NULL,
                advice TEXT NOT NULL, cell TEXT NOT NULL,
                actor TEXT NOT NULL CHECK (actor IN ('auto', 'user')), actions TEXT NOT NULL,
                outcome TEXT NOT NULL, result REAL NOT NULL, bet INTEGER NOT NULL);
            INSERT INTO sessions VALUES (1, 1767607200000, NULL, 'x11', '');
            INSERT INTO games VALUES (1, 1, 1767607200000, NULL, 0, 0);
            INSERT INTO rounds VALUES (1, 1, 1, 1767607260000, '10h 6s', 'Kc ?', 3, 'hit',
                'hard 16 v 10', 'user', 'stand', 'loss', -1.0, 25);
            PRAGMA user_version = 1;
        )sql");
    }
    {
        // Opening the store migrates the file. Recording a round with a mistake then needs the
        // tables that the later steps add.
        HistoryStore store(folder.Path());
        const GameId game = store.BeginGame(store.BeginSession(test::Session(At(2026, 1, 6))),
                                            test::Game(At(2026, 1, 6)));
        store.RecordRound(game, test::Round(At(2026, 1, 6), Actor::User, {Play::Stand}, -1.0,
                                            {{"hard 16 v 10", Play::Hit, Play::Stand, 0.03}}));
        store.Flush();
        EXPECT_EQ(store.State().condition, HistoryCondition::Ready) << store.State().message;
    }
    const HistoryQueries queries(path);
    // The old round comes first (id 1) and keeps its bet of 25 and its cell. It gains no mistakes
    // because version 1 had none.
    const std::vector<RoundRecord> rounds = queries.Rounds();
    ASSERT_EQ(rounds.size(), 2U);
    EXPECT_EQ(rounds[0].id, 1);
    EXPECT_EQ(rounds[0].bet, 25);
    EXPECT_EQ(rounds[0].cell, "hard 16 v 10");
    EXPECT_TRUE(rounds[0].mistakes.empty());
    ASSERT_EQ(rounds[1].mistakes.size(), 1U);
    // Exact equality is used because 0.03 is stored and read back as the same double.
    EXPECT_EQ(rounds[1].mistakes[0].costBets, 0.03);
    // There are two sessions: the one from the old file and the one begun after migration.
    EXPECT_EQ(queries.Summary().sessions, 2);
}

// Each step is one transaction: a step that fails leaves the file at the version before it.
TEST(HistorySchemaTest, AFailedStepLeavesTheFileAtAWholeVersion) {
    const test::TestFolder folder("tabrovo-history");
    sqlite::Database database(folder.Path() / "steps.sqlite", sqlite::OpenMode::ReadWriteCreate);
    // The second step fails on its INSERT into a table that does not exist. Its CREATE TABLE must
    // therefore be rolled back with it.
    const SchemaStep steps[] = {
        {"CREATE TABLE first (x INTEGER);"},
        {"CREATE TABLE second (y INTEGER); INSERT INTO nowhere VALUES (1);"},
    };
    EXPECT_THROW(MigrateSchema(database, steps), sqlite::Error);
    // user_version counts the steps applied. Only the first step committed, so it reads 1.
    EXPECT_EQ(database.QueryInteger("PRAGMA user_version"), 1);
    // "second" is absent, which shows the failed step's earlier statement did not survive.
    EXPECT_EQ(Tables(database), (std::vector<std::string>{"first"}));
    // Already at the last version: nothing to do.
    EXPECT_EQ(MigrateSchema(database, std::span(steps, 1)), 1);
}

} // namespace
} // namespace tabrovo
