#include "app/HistoryCommand.h"

#include "base/Log.h"
#include "history/HistoryQueries.h"
#include "history/HistoryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>

namespace tabrovo {

namespace {

// Local midnight at the start of a YYYY-MM-DD day, which the command line has checked.
HistoryTime LocalMidnight(const std::string& date) {
    std::tm day{};
    day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(date.substr(8, 2));
    // Whether summer time is in force that day is for mktime to find out.
    day.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&day));
}

void PrintSummary(const HistoryQueries& queries, HistoryTime since) {
    const HistorySummary summary = queries.Summary(since);
    std::printf("sessions: %lld\n", static_cast<long long>(summary.sessions));
    std::printf("games: %lld\n", static_cast<long long>(summary.games));
    std::printf("tokens: %lld won, %lld lost, %+lld in all\n",
                static_cast<long long>(summary.tokensWon),
                static_cast<long long>(summary.tokensLost),
                static_cast<long long>(summary.tokensWon - summary.tokensLost));
    std::printf("rounds: %lld (%lld by the user, %lld on auto-play)\n",
                static_cast<long long>(summary.rounds), static_cast<long long>(summary.userRounds),
                static_cast<long long>(summary.rounds - summary.userRounds));
    if (const auto accuracy = summary.UserAccuracy()) {
        std::printf("accuracy: %.1f %% of the user's %lld decisions were the advice\n",
                    *accuracy * 100.0, static_cast<long long>(summary.userDecisions));
    } else {
        std::printf("accuracy: no decisions by the user\n");
    }
    if (const auto cost = summary.MistakesCostPer100Rounds()) {
        std::printf("mistakes: %lld, costing %.2f bets per 100 of the user's rounds\n",
                    static_cast<long long>(summary.userMistakes), *cost);
    } else {
        std::printf("mistakes: no rounds by the user\n");
    }
    for (const ActorResults& results : queries.ResultsByActor(since)) {
        std::printf("results %s: %+.1f bets per 100 rounds", ActorName(results.actor).data(),
                    results.betsPer100);
        if (results.bandPer100) {
            std::printf(", 95 %% between %+.1f and %+.1f", results.betsPer100 - *results.bandPer100,
                        results.betsPer100 + *results.bandPer100);
        }
        std::printf(" (%lld rounds)\n", static_cast<long long>(results.rounds));
    }
    for (const Habit& habit : queries.CostliestHabits(since)) {
        std::printf("habit: %s, %s: %lld times, %.2f bets\n", habit.cell.c_str(),
                    PlayName(habit.taken).data(), static_cast<long long>(habit.count),
                    habit.costBets);
    }
}

} // namespace

int RunHistoryCommand(const CommandLine& line) {
    const std::filesystem::path folder = DefaultHistoryFolder();
    if (folder.empty()) {
        LogError("History: neither XDG_DATA_HOME nor HOME is set");
        std::fprintf(stderr, "tabrovo: no history folder: neither XDG_DATA_HOME nor HOME is set\n");
        return 1;
    }
    const HistoryTime since = line.since.empty() ? HistoryTime{} : LocalMidnight(line.since);
    HistoryStore store(folder);
    store.Flush();
    const HistoryState state = store.State();
    if (!state.message.empty()) {
        std::fprintf(stderr, "tabrovo: %s\n", state.message.c_str());
    }
    if (state.condition == HistoryCondition::Paused) {
        return 1;
    }
    try {
        const HistoryQueries queries(store.DatabasePath());
        std::printf("history: %s, %s\n", store.DatabasePath().c_str(),
                    line.since.empty() ? "everything" : ("since " + line.since).c_str());
        PrintSummary(queries, since);
        if (!line.csv.empty()) {
            std::ofstream file(line.csv, std::ios::binary | std::ios::trunc);
            const std::size_t rounds = file ? queries.ExportRoundsCsv(file, since) : 0;
            file.close();
            if (!file) {
                const std::string reason = std::strerror(errno);
                LogError("History: cannot write ", line.csv, ": ", reason);
                std::fprintf(stderr, "tabrovo: cannot write %s: %s\n", line.csv.c_str(),
                             reason.c_str());
                return 1;
            }
            std::printf("csv: %zu rounds written to %s\n", rounds, line.csv.c_str());
        }
    } catch (const std::exception& error) {
        LogError("History: cannot read ", store.DatabasePath().string(), ": ", error.what());
        std::fprintf(stderr, "tabrovo: cannot read the history: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace tabrovo
