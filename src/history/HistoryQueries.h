#pragma once

#include "history/HistoryRecords.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tabrovo {

namespace sqlite {
class Database;
}

// The figures of the summary, over what happened since a given time.
struct HistorySummary {
    std::int64_t sessions = 0;
    std::int64_t games = 0;
    // Tokens the games won, and lost (a positive number), by their end-of-game panels.
    std::int64_t tokensWon = 0;
    std::int64_t tokensLost = 0;
    std::int64_t rounds = 0;
    std::int64_t userRounds = 0;
    // Each action the user took is a decision; each that was not the advice a mistake.
    std::int64_t userDecisions = 0;
    std::int64_t userMistakes = 0;
    double mistakesCostBets = 0.0;

    // The share of the user's decisions that were the advice; none without decisions.
    std::optional<double> UserAccuracy() const;
    // What the user's mistakes cost, in bets per 100 of the user's rounds; none without any.
    std::optional<double> MistakesCostPer100Rounds() const;
};

// The mean result per 100 rounds of one actor, with the half width of its 95 % confidence
// band (1.96 standard errors over the rounds' results in bets); no band below two rounds.
struct ActorResults {
    Actor actor = Actor::Auto;
    std::int64_t rounds = 0;
    double betsPer100 = 0.0;
    std::optional<double> bandPer100;
};

// The user's mistakes in one strategy cell.
struct CellMistakes {
    std::string cell;
    std::int64_t count = 0;
    double costBets = 0.0;
};

// A habit: the same wrong play in the same cell, again and again.
struct Habit {
    std::string cell;
    Play taken = Play::Stand;
    std::int64_t count = 0;
    double costBets = 0.0;
};

// The user's decisions in one session, and how many were the advice.
struct SessionAccuracy {
    std::int64_t sessionId = 0;
    // The session's start; for a session begun before the time counted from, its first round
    // counted.
    HistoryTime start;
    std::int64_t decisions = 0;
    std::int64_t mistakes = 0;

    // The share of the decisions that were the advice, in percent.
    double Percent() const;
};

// One finished game's tokens and the running total up to it.
struct TokenPoint {
    std::int64_t gameId = 0;
    HistoryTime start;
    std::int64_t tokens = 0;
    std::int64_t runningTotal = 0;
};

// Reads the history database, on its own read-only connection: WAL lets it read while the
// store writes. Each query takes the time from which it counts (the epoch for everything).
// A database that cannot be read throws std::runtime_error with the reason, at construction
// or from the query; the constructor also refuses a file whose schema is not this program's
// version (the store brings an older one up to date first).
class HistoryQueries {
public:
    explicit HistoryQueries(const std::filesystem::path& database);
    ~HistoryQueries();
    HistoryQueries(const HistoryQueries&) = delete;
    HistoryQueries& operator=(const HistoryQueries&) = delete;

    HistorySummary Summary(HistoryTime since = {}) const;
    std::vector<SessionRecord> Sessions(HistoryTime since = {}) const;
    std::vector<GameRecord> Games(HistoryTime since = {}) const;
    // Rounds in the order they were played, with their mistakes.
    std::vector<RoundRecord> Rounds(HistoryTime since = {}) const;
    std::vector<ActorResults> ResultsByActor(HistoryTime since = {}) const;
    // Costliest first.
    std::vector<CellMistakes> MistakesByCell(HistoryTime since = {}) const;
    std::vector<Habit> CostliestHabits(HistoryTime since = {}, std::size_t count = 5) const;
    // Sessions with decisions of the user's, in the order they began.
    std::vector<SessionAccuracy> AccuracyBySession(HistoryTime since = {}) const;
    // Finished games in the order they were played.
    std::vector<TokenPoint> TokensOverGames(HistoryTime since = {}) const;
    // Writes the rounds as CSV with a header line; returns how many rounds were written.
    std::size_t ExportRoundsCsv(std::ostream& out, HistoryTime since = {}) const;

private:
    std::unique_ptr<sqlite::Database> database_;
};

} // namespace tabrovo
