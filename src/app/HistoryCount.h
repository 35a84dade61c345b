#pragma once

#include "history/HistoryQueries.h"
#include "history/HistoryRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace tabrovo {

// What the charts of the rounds show, read in one go.
struct HistoryFigures {
    HistorySummary summary;
    std::vector<ActorResults> results;
    std::vector<SessionAccuracy> accuracy;
    std::vector<CellMistakes> cells;
    std::vector<Habit> habits;
};
// Throws std::runtime_error when the database cannot be read.
HistoryFigures ReadHistoryFigures(const std::filesystem::path& database, HistoryTime since);

// The count of the rounds' figures, off the window's thread: each count runs on a thread of
// its own, on its own read-only connection, one at a time. Its answer is handed to the owner's
// thread, and only the newest count's: an answer a newer count overtook goes nowhere. Start,
// Cancel and Done are the owner's thread's.
class HistoryCount {
public:
    // The figures counted, or none and why the database could not be read.
    using Answer =
        std::function<void(const std::optional<HistoryFigures>& figures, const std::string& why)>;

    HistoryCount(QObject& owner, Answer answer);
    // Waits for a count under way; its answer goes nowhere.
    ~HistoryCount();
    HistoryCount(const HistoryCount&) = delete;
    HistoryCount& operator=(const HistoryCount&) = delete;

    // Counts the figures since `since`; a count under way is waited for first.
    void Start(std::filesystem::path database, HistoryTime since);
    // Drops the answer of a count under way.
    void Cancel() { counted_ = generation_; }
    // The newest count has answered (or was cancelled).
    bool Done() const { return counted_ == generation_; }

private:
    QObject& owner_;
    Answer answer_;
    std::thread thread_;
    std::uint64_t generation_ = 0;
    std::uint64_t counted_ = 0;
};

} // namespace tabrovo
