#include "app/HistoryCharts.h"

#include "strategy/StrategyCell.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

namespace tabrovo {

namespace {

constexpr int kDealerColumns = 10;

// Takes everything off a chart before it is drawn again: the series and the axes they hung on.
void ClearChart(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

QChartView* NewChartView(QChart* chart, QWidget* parent) {
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    // Sized in lines of text rather than pixels, so that the charts grow with the desktop's
    // scale and its font.
    const int line = view->fontMetrics().height();
    view->setMinimumSize(line * 26, line * 19);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return view;
}

// The dealer's up cards in the grid's order.
QString DealerColumnName(int column) {
    return column == kDealerColumns - 1 ? QStringLiteral("A") : QString::number(column + 2);
}

// The rows a strategy table has, in its order: hard totals, soft hands, pairs. Each is a key
// that sorts them (group, then value) and the name the cells use.
std::vector<std::pair<std::pair<int, int>, QString>> StandardRows() {
    std::vector<std::pair<std::pair<int, int>, QString>> rows;
    const auto add = [&rows](StrategyCell::Row row, int from, int to) {
        for (int value = from; value <= to; ++value) {
            const StrategyCell cell{row, value, 0};
            rows.push_back({RowOrder(cell), QString::fromStdString(RowName(cell))});
        }
    };
    add(StrategyCell::Row::Hard, 5, 20);
    add(StrategyCell::Row::Soft, 2, 9);
    add(StrategyCell::Row::Pair, 2, 11);
    return rows;
}

// White for no cost, through orange, to a deep red for the costliest cell.
QColor CostColour(double share) {
    share = std::clamp(share, 0.0, 1.0);
    const auto mix = [share](int from, int to) {
        return static_cast<int>(from + (to - from) * share + 0.5);
    };
    return QColor(mix(255, 150), mix(236, 0), mix(214, 0));
}

QString PastTense(Play action) {
    switch (action) {
    case Play::Hit:
        return QStringLiteral("hit");
    case Play::Stand:
        return QStringLiteral("stood");
    case Play::DoubleDown:
        return QStringLiteral("doubled");
    case Play::Split:
        return QStringLiteral("split");
    case Play::InsuranceTaken:
        return QStringLiteral("took insurance");
    case Play::InsuranceDeclined:
        return QStringLiteral("refused insurance");
    case Play::FromHardTable:
        break;
    }
    return QStringLiteral("played");
}

// A count short enough for a cell of the grid: 25k for 25000, 1.2M for 1234567 (the tool tip
// holds the whole number).
QString CountText(std::int64_t count) {
    if (count < 10000) {
        return QString::number(count);
    }
    if (count < 1000000) {
        return QStringLiteral("%1k").arg(count / 1000);
    }
    return QStringLiteral("%1M").arg(static_cast<double>(count) / 1e6, 0, 'f', 1);
}

// The most markers the tokens chart draws.
constexpr std::size_t kMostMarkers = 120;

// A value axis from `low` to `high`, with a tenth of the span either side so that the highest
// and lowest points stay off the frame.
QValueAxis* ValueAxis(const QString& title, const QString& format, double low, double high) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(format);
    const double margin = std::max(1.0, (high - low) / 10.0);
    axis->setRange(low - margin, high + margin);
    axis->applyNiceNumbers();
    return axis;
}

// Hangs every series of the chart on the two axes: `across` at the bottom, `up` on the left.
void AttachAxes(QChart& chart, QAbstractAxis* across, QAbstractAxis* up) {
    chart.addAxis(across, Qt::AlignBottom);
    chart.addAxis(up, Qt::AlignLeft);
    for (QAbstractSeries* series : chart.series()) {
        series->attachAxis(across);
        series->attachAxis(up);
    }
}

} // namespace

QString HabitSentence(const Habit& habit) {
    const QString times =
        habit.count == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(habit.count);
    return QStringLiteral("You %1 on %2 %3, which cost %4 bets.")
        .arg(PastTense(habit.taken), QString::fromStdString(habit.cell), times,
             QString::number(habit.costBets, 'f', 2));
}

std::optional<GridPlace> GridPlaceOf(const QString& cell) {
    const std::optional<StrategyCell> parsed = ParseCell(cell.toStdString());
    if (!parsed) {
        return std::nullopt;
    }
    return GridPlace{QString::fromStdString(RowName(*parsed)), parsed->up - 2, RowOrder(*parsed)};
}

HistoryChart::HistoryChart(QWidget* parent)
    : chart_(new QChart), view_(NewChartView(chart_, parent)) {}

void TokensChart::Fill(const std::vector<TokenPoint>& points) {
    ClearChart(*chart_);
    chart_->setTitle(points.empty() ? QStringLiteral("Tokens over games: none finished")
                                    : QStringLiteral("Tokens over games"));
    // A marker is an item of its own to draw: beyond a few hundred games each marker stands
    // for the mean of a run of games, which reads the same at that width and draws at once.
    const std::size_t perMarker = (points.size() + kMostMarkers - 1) / kMostMarkers;
    auto* perGame = new QScatterSeries;
    perGame->setName(perMarker <= 1
                         ? QStringLiteral("Tokens of each game")
                         : QStringLiteral("Mean tokens of each %1 games").arg(perMarker));
    perGame->setMarkerSize(QFontMetrics(chart_->font()).height() * 0.6);
    if (perMarker > 1) {
        // Close together, a white rim would hide the marker before.
        perGame->setBorderColor(Qt::transparent);
    }
    auto* total = new QLineSeries;
    total->setName(QStringLiteral("Running total"));
    double low = 0.0;
    double high = 0.0;
    QList<QPointF> markers;
    QList<QPointF> totals;
    for (std::size_t first = 0; first < points.size();
         first += std::max<std::size_t>(perMarker, 1)) {
        const std::size_t end =
            std::min(points.size(), first + std::max<std::size_t>(perMarker, 1));
        double sum = 0.0;
        for (std::size_t i = first; i < end; ++i) {
            const double running = static_cast<double>(points[i].runningTotal);
            totals.append({static_cast<double>(i + 1), running});
            low = std::min(low, running);
            high = std::max(high, running);
            sum += static_cast<double>(points[i].tokens);
        }
        const double mean = sum / static_cast<double>(end - first);
        markers.append({static_cast<double>(first + end + 1) / 2.0, mean});
        low = std::min(low, mean);
        high = std::max(high, mean);
    }
    total->append(totals);
    // One by one: markers appended as a list are drawn without the series' colour (Qt 6.4).
    for (const QPointF& marker : markers) {
        perGame->append(marker);
    }
    chart_->addSeries(total);
    chart_->addSeries(perGame);
    auto* games = new QValueAxis;
    games->setTitleText(QStringLiteral("Game"));
    games->setLabelFormat(QStringLiteral("%d"));
    games->setRange(0.5, static_cast<double>(std::max<std::size_t>(points.size(), 1)) + 0.5);
    games->setTickType(QValueAxis::TicksDynamic);
    games->setTickAnchor(1.0);
    games->setTickInterval(std::max(1.0, std::ceil(static_cast<double>(points.size()) / 10.0)));
    AttachAxes(*chart_, games,
               ValueAxis(QStringLiteral("Tokens"), QStringLiteral("%d"), low, high));
}

void ResultsChart::Fill(const std::vector<ActorResults>& results) {
    ClearChart(*chart_);
    chart_->setTitle(QStringLiteral("Results per 100 rounds, with their 95 % bands"));
    const Actor order[] = {Actor::Auto, Actor::User};
    auto* means = new QBarSet(QStringLiteral("Bets won per 100 rounds"));
    auto* bars = new QBarSeries;
    bars->append(means);
    chart_->addSeries(bars);
    QStringList categories;
    double low = 0.0;
    double high = 0.0;
    std::vector<QLineSeries*> bands;
    for (int column = 0; column < 2; ++column) {
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const auto& r) { return r.actor == order[column]; });
        const QString who = order[column] == Actor::Auto ? QStringLiteral("Auto-play")
                                                         : QStringLiteral("Your play");
        const std::int64_t rounds = found == results.end() ? 0 : found->rounds;
        categories << QStringLiteral("%1<br>%2 rounds").arg(who).arg(rounds);
        const double mean = found == results.end() ? 0.0 : found->betsPer100;
        means->append(mean);
        low = std::min(low, mean);
        high = std::max(high, mean);
        if (found == results.end() || !found->bandPer100) {
            continue;
        }
        // The band as an error bar: a vertical line between its ends, with a short bar across
        // each end. The category axis puts column i at x = i.
        const double bottom = mean - *found->bandPer100;
        const double top = mean + *found->bandPer100;
        const double x = column;
        const double cap = 0.08;
        auto* band = new QLineSeries;
        band->setName(QStringLiteral("95 % band, %1").arg(who.toLower()));
        band->append({{x - cap, bottom},
                      {x + cap, bottom},
                      {x, bottom},
                      {x, top},
                      {x - cap, top},
                      {x + cap, top}});
        QPen pen(Qt::black);
        pen.setWidthF(2.0);
        band->setPen(pen);
        chart_->addSeries(band);
        bands.push_back(band);
        low = std::min(low, bottom);
        high = std::max(high, top);
    }
    auto* actors = new QBarCategoryAxis;
    actors->append(categories);
    // The chart's title says "per 100 rounds"; a long axis title would be cut short.
    AttachAxes(*chart_, actors,
               ValueAxis(QStringLiteral("Bets"), QStringLiteral("%.0f"), low, high));
    // One legend entry says what the black bars are; a second would say it again.
    for (std::size_t i = 1; i < bands.size(); ++i) {
        for (QLegendMarker* marker : chart_->legend()->markers(bands[i])) {
            marker->setVisible(false);
        }
    }
    if (!bands.empty()) {
        for (QLegendMarker* marker : chart_->legend()->markers(bands.front())) {
            marker->setLabel(QStringLiteral("95 % band"));
        }
    }
}

void AccuracyChart::Fill(const std::vector<SessionAccuracy>& sessions) {
    ClearChart(*chart_);
    std::vector<std::pair<qint64, double>> points;
    for (const SessionAccuracy& session : sessions) {
        points.push_back({ToMilliseconds(session.start), session.Percent()});
    }
    std::sort(points.begin(), points.end());
    chart_->setTitle(points.empty()
                         ? QStringLiteral("Your accuracy by session: no decisions of yours")
                         : QStringLiteral("Your accuracy by session"));
    auto* accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("Decisions as advised"));
    accuracy->setPointsVisible(true);
    for (const auto& [when, percent] : points) {
        accuracy->append(static_cast<double>(when), percent);
    }
    chart_->addSeries(accuracy);
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("d MMM yyyy"));
    time->setTitleText(QStringLiteral("Session"));
    const qint64 day = 24LL * 60 * 60 * 1000;
    const qint64 first =
        points.empty() ? QDateTime::currentMSecsSinceEpoch() : points.front().first;
    const qint64 last = points.empty() ? first : points.back().first;
    // A little room either side, so that the first and last points are not on the frame.
    const qint64 margin = std::max(day / 2, (last - first) / 20);
    time->setRange(QDateTime::fromMSecsSinceEpoch(first - margin),
                   QDateTime::fromMSecsSinceEpoch(last + margin));
    time->setTickCount(5);
    auto* percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("% as advised"));
    percent->setRange(0.0, 100.0);
    percent->setLabelFormat(QStringLiteral("%d"));
    AttachAxes(*chart_, time, percent);
}

MistakesGrid::MistakesGrid(QWidget* parent)
    : box_(new QGroupBox(QStringLiteral("Your mistakes by strategy cell"), parent)) {
    auto* layout = new QVBoxLayout(box_);
    auto* explanation = new QLabel(
        QStringLiteral("Each cell holds how many times you played it against the advice; the "
                       "redder it is, the more those mistakes cost."),
        box_);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    grid_ = new QTableWidget(box_);
    grid_->setObjectName(QStringLiteral("mistakesGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(grid_, 1);
    offGrid_ = new QLabel(box_);
    offGrid_->setWordWrap(true);
    layout->addWidget(offGrid_);
}

void MistakesGrid::Fill(const std::vector<CellMistakes>& cells) {
    std::map<std::pair<int, int>, QString> rows;
    for (const auto& [key, name] : StandardRows()) {
        rows[key] = name;
    }
    double costliest = 0.0;
    QStringList elsewhere;
    for (const CellMistakes& cell : cells) {
        costliest = std::max(costliest, cell.costBets);
        if (const auto place = GridPlaceOf(QString::fromStdString(cell.cell))) {
            rows.emplace(place->order, place->row);
        }
    }
    grid_->clear();
    grid_->setColumnCount(kDealerColumns);
    grid_->setRowCount(static_cast<int>(rows.size()));
    QStringList columnNames;
    for (int column = 0; column < kDealerColumns; ++column) {
        columnNames << DealerColumnName(column);
    }
    grid_->setHorizontalHeaderLabels(columnNames);
    std::map<QString, int> rowOf;
    QStringList rowNames;
    for (const auto& [key, name] : rows) {
        rowOf[name] = static_cast<int>(rowNames.size());
        rowNames << name;
    }
    grid_->setVerticalHeaderLabels(rowNames);
    for (const CellMistakes& cell : cells) {
        const QString name = QString::fromStdString(cell.cell);
        const auto place = GridPlaceOf(name);
        if (!place) {
            elsewhere << QStringLiteral("%1: %2, costing %3 bets")
                             .arg(name)
                             .arg(cell.count)
                             .arg(cell.costBets, 0, 'f', 2);
            continue;
        }
        auto* item = new QTableWidgetItem(CountText(cell.count));
        item->setTextAlignment(Qt::AlignCenter);
        const double share = costliest > 0.0 ? cell.costBets / costliest : 0.0;
        item->setBackground(CostColour(share));
        item->setForeground(share > 0.55 ? Qt::white : Qt::black);
        item->setData(Qt::UserRole, cell.costBets);
        item->setToolTip(QStringLiteral("%1: %2 mistakes, costing %3 bets")
                             .arg(name)
                             .arg(cell.count)
                             .arg(cell.costBets, 0, 'f', 2));
        grid_->setItem(rowOf.at(place->row), place->column, item);
    }
    // Every column shows in full, however narrow the window: the grid is as wide as its row
    // names and ten columns that each hold a three-digit count, in the grid's own font.
    const int cellWidth = grid_->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    grid_->horizontalHeader()->setMinimumSectionSize(cellWidth);
    grid_->setMinimumWidth(grid_->verticalHeader()->sizeHint().width() +
                           kDealerColumns * cellWidth + 2 * grid_->frameWidth());
    offGrid_->setText(elsewhere.isEmpty() ? QString()
                                          : QStringLiteral("Not on the grid: ") +
                                                elsewhere.join(QStringLiteral("; ")));
    offGrid_->setVisible(!elsewhere.isEmpty());
}

HabitsList::HabitsList(QWidget* parent)
    : box_(new QGroupBox(QStringLiteral("Your five costliest habits"), parent)),
      text_(new QLabel(box_)) {
    auto* layout = new QVBoxLayout(box_);
    text_->setObjectName(QStringLiteral("habits"));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_);
}

void HabitsList::Fill(const std::vector<Habit>& habits) {
    lines_.clear();
    for (const Habit& habit : habits) {
        lines_ << HabitSentence(habit);
    }
    text_->setText(lines_.isEmpty() ? QStringLiteral("No mistakes of yours in this time.")
                                    : lines_.join(QLatin1Char('\n')));
}

} // namespace tabrovo
