#pragma once

#include "app/HistoryCharts.h"
#include "app/HistoryCount.h"
#include "history/HistoryRecords.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

class QCheckBox;
class QChart;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tabrovo {

// "Tabrovo history": what the history database holds, drawn. Tokens over games with their
// running total, the results per 100 rounds of auto-play and of the user's own play with
// their 95 % bands, the user's accuracy session by session, the user's mistakes on a grid of
// strategy cells coloured by what they cost, and the costliest habits in words, all counted
// from a chosen day (or over all time). The database is read anew whenever the day changes,
// on its own read-only connection, so the window can stay open while the store writes. The
// window lays out and shows; each chart is its own class (HistoryCharts.h), the count runs off
// its thread (HistoryCount), and the export is its own (HistoryExport).
//
// A database that is missing or cannot be read shows one line saying so instead of the charts.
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
    QChart* TokensChart() const { return tokens_->Chart(); }
    QChart* ResultsChart() const { return results_->Chart(); }
    QChart* AccuracyChart() const { return accuracy_->Chart(); }
    QTableWidget* MistakesGrid() const { return mistakes_->Table(); }
    QStringList HabitLines() const { return habits_->Lines(); }
    // The one line shown instead of the charts; empty while the charts show.
    QString Problem() const;

private:
    void ShowProblem(const QString& line);
    void ShowFigures(const HistoryFigures& figures);
    void AskAndExport();

    std::filesystem::path database_;
    QCheckBox* allTime_ = nullptr;
    QDateEdit* sinceEdit_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* problem_ = nullptr;
    std::unique_ptr<tabrovo::TokensChart> tokens_;
    std::unique_ptr<tabrovo::ResultsChart> results_;
    std::unique_ptr<tabrovo::AccuracyChart> accuracy_;
    std::unique_ptr<tabrovo::MistakesGrid> mistakes_;
    std::unique_ptr<HabitsList> habits_;
    QLabel* exportResult_ = nullptr;
    HistoryCount count_;
};

} // namespace tabrovo
