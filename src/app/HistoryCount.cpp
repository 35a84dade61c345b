#include "app/HistoryCount.h"

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <utility>

namespace tabrovo {

HistoryFigures ReadHistoryFigures(const std::filesystem::path& database, HistoryTime since) {
    const HistoryQueries queries(database);
    HistoryFigures figures;
    figures.summary = queries.Summary(since);
    figures.results = queries.ResultsByActor(since);
    figures.accuracy = queries.AccuracyBySession(since);
    figures.cells = queries.MistakesByCell(since);
    figures.habits = queries.CostliestHabits(since, 5);
    return figures;
}

HistoryCount::HistoryCount(QObject& owner, Answer answer)
    : owner_(owner), answer_(std::move(answer)) {}

HistoryCount::~HistoryCount() {
    // A count still running reads a database that stays; its answer goes nowhere.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HistoryCount::Start(std::filesystem::path database, HistoryTime since) {
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::uint64_t generation = ++generation_;
    thread_ = std::thread([this, generation, since, database = std::move(database)] {
        std::optional<HistoryFigures> figures;
        std::string why;
        try {
            figures = ReadHistoryFigures(database, since);
        } catch (const std::exception& caught) {
            why = caught.what();
        }
        QMetaObject::invokeMethod(
            &owner_,
            [this, generation, figures = std::move(figures), why = std::move(why)] {
                if (generation != generation_) {
                    return;
                }
                counted_ = generation;
                answer_(figures, why);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tabrovo
