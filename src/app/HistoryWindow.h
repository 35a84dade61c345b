#pragma once

#include "history/HistoryQueries.h"
#include "history/HistoryRecords.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tabrovo {

// A habit told in words: "You stood on hard 16 v 10 3 times, which cost 0.09 bets."
QString HabitSentence(const Habit& habit);

// Where a strategy cell such as "hard 16 v 10", "soft A,7 v 9" or "pair 8,8 v A" sits in the
// mistakes grid: its row's name ("hard 16", "soft A,7", "pair 8,8") and the dealer's up card's
// column (0 for a 2 to 8 for a 10, 9 for an ace); none for a cell the grid has no place for,
// such as an insurance decision.
struct GridPlace {
    QString row;
    int column = 0;
    // Where the row lies in the tables' order (RowOrder).
    std::pair<int, int> order;
};
std::optional<GridPlace> GridPlaceOf(const QString& cell);

// "Tabrovo history": what the history database holds, drawn. Tokens over games with their
// running total, the results per 100 rounds of auto-play and of the user's own play with
// their 95 % bands, the user's accuracy session by session, the user's mistakes on a grid of
// strategy cells coloured by what they cost, and the costliest habits in words, all counted
// from a chosen day (or over all time). The database is read anew whenever the day changes,
// on its own read-only connection, so the window can stay open while the store writes.
//
// A database that is missing or cannot be read shows one line saying so instead of the charts.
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

class HistoryWindow final : public QDialog {
    Q_OBJECT

public:
    explicit HistoryWindow(std::filesystem::path database, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Counts from local midnight at the start of `day`; none counts over all time. Both
    // read the database again.
    void SetSince(std::optional<QDate> day);
    HistoryTime Since() const;
    // Reads the database again and redraws everything: the tokens at once, the charts of the
    // rounds when their count, on a thread of its own, is done.
    void Refresh();
    // Waits (working the event loop) until the charts of the rounds show the last Refresh;
    // false when the time ran out. For tests and screenshots.
    bool WaitForFigures(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Writes the rounds since the chosen day to `file` as CSV; the number of rounds written,
    // or none when the database or the file failed (logged, and told in the window).
    std::optional<std::size_t> ExportRoundsCsv(const std::filesystem::path& file);

    // The database the window reads.
    const std::filesystem::path& Database() const { return database_; }
    // What the charts were drawn from, for tests and screenshots.
    QChart* TokensChart() const { return tokensChart_; }
    QChart* ResultsChart() const { return resultsChart_; }
    QChart* AccuracyChart() const { return accuracyChart_; }
    QTableWidget* MistakesGrid() const { return mistakesGrid_; }
    QStringList HabitLines() const;
    // The one line shown instead of the charts; empty while the charts show.
    QString Problem() const;

private:
    void ShowProblem(const QString& line);
    void ShowFigures(const HistoryFigures& figures);
    void FillTokens(const std::vector<TokenPoint>& points);
    void FillResults(const std::vector<ActorResults>& results);
    void FillAccuracy(const std::vector<SessionAccuracy>& sessions);
    void FillMistakes(const std::vector<CellMistakes>& cells);
    void FillHabits(const std::vector<Habit>& habits);
    void AskAndExport();

    std::filesystem::path database_;
    QCheckBox* allTime_ = nullptr;
    QDateEdit* sinceEdit_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* problem_ = nullptr;
    QChart* tokensChart_ = nullptr;
    QChart* resultsChart_ = nullptr;
    QChart* accuracyChart_ = nullptr;
    QTableWidget* mistakesGrid_ = nullptr;
    QLabel* offGrid_ = nullptr;
    QLabel* habits_ = nullptr;
    QStringList habitLines_;
    QLabel* exportResult_ = nullptr;
    // The count of the rounds under way, the Refresh it belongs to, and the last one shown.
    std::thread counting_;
    std::uint64_t generation_ = 0;
    std::uint64_t counted_ = 0;
};

} // namespace tabrovo
