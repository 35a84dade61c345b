#pragma once

#include "history/HistoryQueries.h"
#include "history/HistoryRecords.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QChart;
class QGroupBox;
class QLabel;
class QTableWidget;
class QWidget;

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

// The history window's pieces, each its own small class: made with the widget it shows in,
// filled anew from the figures of each look. Qt owns their widgets through `parent`.

// A chart and the view that draws it.
class HistoryChart {
public:
    explicit HistoryChart(QWidget* parent);
    QWidget* View() const { return view_; }
    QChart* Chart() const { return chart_; }

protected:
    QChart* chart_;
    QWidget* view_;
};

// Tokens over games with their running total; beyond a few hundred games a marker stands for
// the mean of a run of games.
class TokensChart : public HistoryChart {
public:
    using HistoryChart::HistoryChart;
    void Fill(const std::vector<TokenPoint>& points);
};

// Bets won per 100 rounds, by auto-play and by the user, with their 95 % bands.
class ResultsChart : public HistoryChart {
public:
    using HistoryChart::HistoryChart;
    void Fill(const std::vector<ActorResults>& results);
};

// The user's decisions as advised, session by session.
class AccuracyChart : public HistoryChart {
public:
    using HistoryChart::HistoryChart;
    void Fill(const std::vector<SessionAccuracy>& sessions);
};

// The user's mistakes on a grid of strategy cells coloured by what they cost (Qt Charts has no
// heat map; a table whose cells are coloured is one, and it tells each cell's figures in a
// tooltip), and the cells the grid has no place for in a line under it.
class MistakesGrid {
public:
    explicit MistakesGrid(QWidget* parent);
    QGroupBox* Box() const { return box_; }
    QTableWidget* Table() const { return grid_; }
    void Fill(const std::vector<CellMistakes>& cells);

private:
    QGroupBox* box_;
    QTableWidget* grid_;
    QLabel* offGrid_;
};

// The costliest habits in words.
class HabitsList {
public:
    explicit HabitsList(QWidget* parent);
    QGroupBox* Box() const { return box_; }
    QStringList Lines() const { return lines_; }
    void Fill(const std::vector<Habit>& habits);

private:
    QGroupBox* box_;
    QLabel* text_;
    QStringList lines_;
};

} // namespace tabrovo
