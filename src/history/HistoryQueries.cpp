#include "history/HistoryQueries.h"

#include "history/HistoryCsv.h"
#include "history/HistorySchema.h"
#include "history/Sqlite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace tabrovo {

namespace {

// A decision is one name in the comma-separated list of actions.
constexpr const char* kDecisionCount =
    "CASE WHEN actions = '' THEN 0 "
    "ELSE length(actions) - length(replace(actions, ',', '')) + 1 END";

// The shortest text that reads back as the same number, for the CSV file.
std::string NumberText(double value) {
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::optional<HistoryTime> OptionalTime(const sqlite::Statement& row, int column) {
    if (row.IsNull(column)) {
        return std::nullopt;
    }
    return FromMilliseconds(row.Integer(column));
}

std::string MistakesText(const std::vector<Mistake>& mistakes) {
    std::string text;
    for (const Mistake& mistake : mistakes) {
        if (!text.empty()) {
            text += "; ";
        }
        text += mistake.cell + ": " + std::string(PlayName(mistake.taken)) + " for " +
                std::string(PlayName(mistake.advised)) + " (" + NumberText(mistake.costBets) + ")";
    }
    return text;
}

} // namespace

std::optional<double> HistorySummary::UserAccuracy() const {
    if (userDecisions <= 0) {
        return std::nullopt;
    }
    const std::int64_t right = std::max<std::int64_t>(0, userDecisions - userMistakes);
    return static_cast<double>(right) / static_cast<double>(userDecisions);
}

std::optional<double> HistorySummary::MistakesCostPer100Rounds() const {
    if (userRounds <= 0) {
        return std::nullopt;
    }
    return mistakesCostBets * 100.0 / static_cast<double>(userRounds);
}

HistoryQueries::HistoryQueries(const std::filesystem::path& database)
    : database_(std::make_unique<sqlite::Database>(database, sqlite::OpenMode::ReadOnly)) {
    database_->Execute("PRAGMA busy_timeout = 5000");
    const std::int64_t version = database_->QueryInteger("PRAGMA user_version");
    if (version != HistorySchemaVersion()) {
        throw std::runtime_error(database.string() + " has schema version " +
                                 std::to_string(version) + "; this program reads version " +
                                 std::to_string(HistorySchemaVersion()));
    }
}

HistoryQueries::~HistoryQueries() = default;

HistorySummary HistoryQueries::Summary(HistoryTime since) const {
    const std::int64_t from = ToMilliseconds(since);
    HistorySummary summary;
    {
        sqlite::Statement sessions(*database_,
                                   "SELECT COUNT(*) FROM sessions WHERE start_ms >= ?1");
        sessions.Bind(1, from);
        sessions.Step();
        summary.sessions = sessions.Integer(0);
    }
    {
        sqlite::Statement games(*database_,
                                "SELECT COUNT(*), "
                                "COALESCE(SUM(CASE WHEN tokens > 0 THEN tokens END), 0), "
                                "COALESCE(SUM(CASE WHEN tokens < 0 THEN -tokens END), 0) "
                                "FROM games WHERE start_ms >= ?1");
        games.Bind(1, from);
        games.Step();
        summary.games = games.Integer(0);
        summary.tokensWon = games.Integer(1);
        summary.tokensLost = games.Integer(2);
    }
    {
        sqlite::Statement rounds(*database_,
                                 std::string("SELECT COUNT(*), COALESCE(SUM(actor = 'user'), 0), "
                                             "COALESCE(SUM(CASE WHEN actor = 'user' THEN ") +
                                     kDecisionCount + " END), 0) FROM rounds WHERE time_ms >= ?1");
        rounds.Bind(1, from);
        rounds.Step();
        summary.rounds = rounds.Integer(0);
        summary.userRounds = rounds.Integer(1);
        summary.userDecisions = rounds.Integer(2);
    }
    {
        sqlite::Statement mistakes(*database_,
                                   "SELECT COUNT(*), COALESCE(SUM(m.cost), 0) FROM mistakes m "
                                   "JOIN rounds r ON r.id = m.round_id "
                                   "WHERE r.actor = 'user' AND r.time_ms >= ?1");
        mistakes.Bind(1, from);
        mistakes.Step();
        summary.userMistakes = mistakes.Integer(0);
        summary.mistakesCostBets = mistakes.Real(1);
    }
    return summary;
}

double SessionAccuracy::Percent() const {
    if (decisions <= 0) {
        return 0.0;
    }
    const std::int64_t right = std::max<std::int64_t>(0, decisions - mistakes);
    return 100.0 * static_cast<double>(right) / static_cast<double>(decisions);
}

std::vector<SessionAccuracy> HistoryQueries::AccuracyBySession(HistoryTime since) const {
    // Counted in the database, as the summary counts them: each action of the user's is a
    // decision, each mistake a wrong one. A million rounds take no Round objects.
    sqlite::Statement query(
        *database_,
        std::string("WITH decided AS (SELECT session_id, MIN(time_ms) AS first_ms, SUM(") +
            kDecisionCount +
            ") AS decisions FROM rounds WHERE actor = 'user' AND time_ms >= ?1 "
            "GROUP BY session_id), "
            "wrong AS (SELECT r.session_id, COUNT(*) AS mistakes FROM mistakes m "
            "JOIN rounds r ON r.id = m.round_id WHERE r.actor = 'user' AND r.time_ms >= ?1 "
            "GROUP BY r.session_id) "
            "SELECT d.session_id, COALESCE(CASE WHEN s.start_ms >= ?1 THEN s.start_ms END, "
            "d.first_ms), d.decisions, COALESCE(w.mistakes, 0) FROM decided d "
            "LEFT JOIN sessions s ON s.id = d.session_id "
            "LEFT JOIN wrong w ON w.session_id = d.session_id "
            "WHERE d.decisions > 0 ORDER BY 2, 1");
    query.Bind(1, ToMilliseconds(since));
    std::vector<SessionAccuracy> sessions;
    while (query.Step()) {
        sessions.push_back({query.Integer(0), FromMilliseconds(query.Integer(1)), query.Integer(2),
                            query.Integer(3)});
    }
    return sessions;
}

std::vector<SessionRecord> HistoryQueries::Sessions(HistoryTime since) const {
    sqlite::Statement query(*database_,
                            "SELECT id, start_ms, end_ms, desktop, options FROM sessions "
                            "WHERE start_ms >= ?1 ORDER BY start_ms, id");
    query.Bind(1, ToMilliseconds(since));
    std::vector<SessionRecord> sessions;
    while (query.Step()) {
        sessions.push_back({query.Integer(0), FromMilliseconds(query.Integer(1)),
                            OptionalTime(query, 2), query.Text(3), query.Text(4)});
    }
    return sessions;
}

std::vector<GameRecord> HistoryQueries::Games(HistoryTime since) const {
    sqlite::Statement query(*database_,
                            "SELECT id, COALESCE(session_id, 0), start_ms, end_ms, score, tokens "
                            "FROM games WHERE start_ms >= ?1 ORDER BY start_ms, id");
    query.Bind(1, ToMilliseconds(since));
    std::vector<GameRecord> games;
    while (query.Step()) {
        games.push_back({query.Integer(0), query.Integer(1), FromMilliseconds(query.Integer(2)),
                         OptionalTime(query, 3), query.Integer(4), query.Integer(5)});
    }
    return games;
}

std::vector<RoundRecord> HistoryQueries::Rounds(HistoryTime since) const {
    const std::int64_t from = ToMilliseconds(since);
    std::multimap<std::int64_t, Mistake> mistakes;
    {
        sqlite::Statement query(*database_, "SELECT m.round_id, m.cell, m.advised, m.taken, m.cost "
                                            "FROM mistakes m JOIN rounds r ON r.id = m.round_id "
                                            "WHERE r.time_ms >= ?1 ORDER BY m.id");
        query.Bind(1, from);
        while (query.Step()) {
            Mistake mistake;
            mistake.cell = query.Text(1);
            mistake.advised = PlayFromName(query.Text(2)).value_or(Play::Stand);
            mistake.taken = PlayFromName(query.Text(3)).value_or(Play::Stand);
            mistake.costBets = query.Real(4);
            mistakes.emplace(query.Integer(0), std::move(mistake));
        }
    }
    sqlite::Statement query(*database_,
                            "SELECT id, COALESCE(game_id, 0), COALESCE(session_id, 0), time_ms, "
                            "hands, dealer, running_count, advice, cell, actor, actions, outcome, "
                            "result, bet FROM rounds WHERE time_ms >= ?1 ORDER BY time_ms, id");
    query.Bind(1, from);
    std::vector<RoundRecord> rounds;
    while (query.Step()) {
        RoundRecord round;
        round.id = query.Integer(0);
        round.gameId = query.Integer(1);
        round.sessionId = query.Integer(2);
        round.time = FromMilliseconds(query.Integer(3));
        round.hands = ParseHands(query.Text(4));
        round.dealer = ParseCards(query.Text(5));
        round.runningCount = static_cast<std::int32_t>(query.Integer(6));
        round.advice = PlayFromName(query.Text(7));
        round.cell = query.Text(8);
        round.actor = ActorFromName(query.Text(9)).value_or(Actor::Auto);
        round.actions = ParseActions(query.Text(10));
        round.outcome = OutcomeFromName(query.Text(11)).value_or(Outcome::Unknown);
        round.resultBets = query.Real(12);
        round.bet = query.Integer(13);
        const auto [first, last] = mistakes.equal_range(round.id);
        for (auto it = first; it != last; ++it) {
            round.mistakes.push_back(it->second);
        }
        rounds.push_back(std::move(round));
    }
    return rounds;
}

std::vector<ActorResults> HistoryQueries::ResultsByActor(HistoryTime since) const {
    sqlite::Statement query(*database_,
                            "SELECT actor, COUNT(*), SUM(result), SUM(result * result) "
                            "FROM rounds WHERE time_ms >= ?1 GROUP BY actor ORDER BY actor");
    query.Bind(1, ToMilliseconds(since));
    std::vector<ActorResults> results;
    while (query.Step()) {
        ActorResults result;
        result.actor = ActorFromName(query.Text(0)).value_or(Actor::Auto);
        result.rounds = query.Integer(1);
        const double n = static_cast<double>(result.rounds);
        const double sum = query.Real(2);
        const double squares = query.Real(3);
        const double mean = sum / n;
        result.betsPer100 = mean * 100.0;
        if (result.rounds >= 2) {
            // The sample variance; rounding can take a constant series a hair below zero.
            const double variance = std::max(0.0, (squares - sum * mean) / (n - 1.0));
            result.bandPer100 = 1.96 * std::sqrt(variance / n) * 100.0;
        }
        results.push_back(result);
    }
    return results;
}

std::vector<CellMistakes> HistoryQueries::MistakesByCell(HistoryTime since) const {
    sqlite::Statement query(*database_,
                            "SELECT m.cell, COUNT(*), SUM(m.cost) FROM mistakes m "
                            "JOIN rounds r ON r.id = m.round_id WHERE r.time_ms >= ?1 "
                            "GROUP BY m.cell ORDER BY SUM(m.cost) DESC, COUNT(*) DESC, m.cell");
    query.Bind(1, ToMilliseconds(since));
    std::vector<CellMistakes> cells;
    while (query.Step()) {
        cells.push_back({query.Text(0), query.Integer(1), query.Real(2)});
    }
    return cells;
}

std::vector<Habit> HistoryQueries::CostliestHabits(HistoryTime since, std::size_t count) const {
    sqlite::Statement query(*database_,
                            "SELECT m.cell, m.taken, COUNT(*), SUM(m.cost) FROM mistakes m "
                            "JOIN rounds r ON r.id = m.round_id WHERE r.time_ms >= ?1 "
                            "GROUP BY m.cell, m.taken "
                            "ORDER BY SUM(m.cost) DESC, COUNT(*) DESC, m.cell, m.taken LIMIT ?2");
    query.Bind(1, ToMilliseconds(since)).Bind(2, static_cast<std::int64_t>(count));
    std::vector<Habit> habits;
    while (query.Step()) {
        habits.push_back({query.Text(0), PlayFromName(query.Text(1)).value_or(Play::Stand),
                          query.Integer(2), query.Real(3)});
    }
    return habits;
}

std::vector<TokenPoint> HistoryQueries::TokensOverGames(HistoryTime since) const {
    sqlite::Statement query(*database_,
                            "SELECT id, start_ms, tokens FROM games "
                            "WHERE start_ms >= ?1 AND end_ms IS NOT NULL ORDER BY start_ms, id");
    query.Bind(1, ToMilliseconds(since));
    std::vector<TokenPoint> points;
    std::int64_t total = 0;
    while (query.Step()) {
        total += query.Integer(2);
        points.push_back(
            {query.Integer(0), FromMilliseconds(query.Integer(1)), query.Integer(2), total});
    }
    return points;
}

std::size_t HistoryQueries::ExportRoundsCsv(std::ostream& out, HistoryTime since) const {
    out << CsvLine({"round", "session", "game", "time", "actor", "hands", "dealer", "running_count",
                    "advice", "cell", "actions", "outcome", "result_bets", "bet", "mistakes",
                    "mistakes_cost_bets"});
    const std::vector<RoundRecord> rounds = Rounds(since);
    for (const RoundRecord& round : rounds) {
        double cost = 0.0;
        for (const Mistake& mistake : round.mistakes) {
            cost += mistake.costBets;
        }
        out << CsvLine({std::to_string(round.id), std::to_string(round.sessionId),
                        std::to_string(round.gameId), IsoTime(round.time),
                        std::string(ActorName(round.actor)), HandsText(round.hands),
                        CardsText(round.dealer), std::to_string(round.runningCount),
                        round.advice ? std::string(PlayName(*round.advice)) : std::string(),
                        round.cell, ActionsText(round.actions),
                        std::string(OutcomeName(round.outcome)), NumberText(round.resultBets),
                        std::to_string(round.bet), MistakesText(round.mistakes), NumberText(cost)});
    }
    return rounds.size();
}

} // namespace tabrovo
