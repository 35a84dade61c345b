#include "history/HistorySchema.h"

#include "base/Log.h"

#include <array>
#include <string>

namespace tabrovo {

namespace {

// Times are milliseconds since the epoch (UTC); results in bets; tokens as the site counts them.
constexpr std::array kSteps{
    // Version 1: the sessions, games and rounds.
    SchemaStep{R"sql(
        CREATE TABLE sessions (
            id INTEGER PRIMARY KEY,
            start_ms INTEGER NOT NULL,
            end_ms INTEGER,
            desktop TEXT NOT NULL,
            options TEXT NOT NULL
        );
        CREATE TABLE games (
            id INTEGER PRIMARY KEY,
            session_id INTEGER REFERENCES sessions(id),
            start_ms INTEGER NOT NULL,
            end_ms INTEGER,
            score INTEGER NOT NULL DEFAULT 0,
            tokens INTEGER NOT NULL DEFAULT 0
        );
        CREATE TABLE rounds (
            id INTEGER PRIMARY KEY,
            game_id INTEGER REFERENCES games(id),
            session_id INTEGER REFERENCES sessions(id),
            time_ms INTEGER NOT NULL,
            hands TEXT NOT NULL,
            dealer TEXT NOT NULL,
            running_count INTEGER NOT NULL,
            advice TEXT NOT NULL,
            cell TEXT NOT NULL,
            actor TEXT NOT NULL CHECK (actor IN ('auto', 'user')),
            actions TEXT NOT NULL,
            outcome TEXT NOT NULL,
            result REAL NOT NULL,
            bet INTEGER NOT NULL
        );
    )sql"},
    // Version 2: the user's mistakes, one row each, so that they can be summed by strategy cell
    // and by the play taken; and the indexes that the summaries' "since" needs.
    SchemaStep{R"sql(
        CREATE TABLE mistakes (
            id INTEGER PRIMARY KEY,
            round_id INTEGER NOT NULL REFERENCES rounds(id) ON DELETE CASCADE,
            cell TEXT NOT NULL,
            advised TEXT NOT NULL,
            taken TEXT NOT NULL,
            cost REAL NOT NULL
        );
        CREATE INDEX mistakes_round ON mistakes(round_id);
        CREATE INDEX rounds_time ON rounds(time_ms);
        CREATE INDEX games_start ON games(start_ms);
        CREATE INDEX sessions_start ON sessions(start_ms);
    )sql"},
};

} // namespace

std::span<const SchemaStep> HistorySchemaSteps() {
    return kSteps;
}

int HistorySchemaVersion() {
    return static_cast<int>(kSteps.size());
}

int MigrateSchema(sqlite::Database& database, std::span<const SchemaStep> steps) {
    const int from = static_cast<int>(database.QueryInteger("PRAGMA user_version"));
    for (int version = from; version < static_cast<int>(steps.size()); ++version) {
        sqlite::Transaction transaction(database);
        database.Execute(steps[static_cast<std::size_t>(version)].sql);
        database.Execute("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.Commit();
    }
    if (from > 0 && from < static_cast<int>(steps.size())) {
        LogInfo("History: database brought from version ", from, " to ", steps.size());
    }
    return from;
}

} // namespace tabrovo
