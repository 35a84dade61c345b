#include "app/HistoryWindow.h"

#include "base/Log.h"
#include "strategy/StrategyCell.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace tabrovo {

namespace {

constexpr int kDealerColumns = 10;
// The day the "since" box offers first: a month back.
constexpr int kDefaultDaysBack = 30;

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

QString Signed(double value, int decimals) {
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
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

HistoryWindow::HistoryWindow(std::filesystem::path database, QWidget* parent)
    : QDialog(parent), database_(std::move(database)) {
    setWindowTitle(QStringLiteral("Tabrovo history"));
    setObjectName(QStringLiteral("historyWindow"));
    setModal(false);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Count from"), this));
    sinceEdit_ = new QDateEdit(QDate::currentDate().addDays(-kDefaultDaysBack), this);
    sinceEdit_->setObjectName(QStringLiteral("since"));
    sinceEdit_->setCalendarPopup(true);
    sinceEdit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    sinceEdit_->setEnabled(false);
    controls->addWidget(sinceEdit_);
    allTime_ = new QCheckBox(QStringLiteral("&All time"), this);
    allTime_->setObjectName(QStringLiteral("allTime"));
    allTime_->setChecked(true);
    controls->addWidget(allTime_);
    controls->addStretch(1);
    exportButton_ = new QPushButton(QStringLiteral("&Export rounds to CSV..."), this);
    exportButton_->setObjectName(QStringLiteral("export"));
    controls->addWidget(exportButton_);
    layout->addLayout(controls);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    pages_ = new QStackedWidget(this);
    auto* scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);

    tokensChart_ = new QChart;
    grid->addWidget(NewChartView(tokensChart_, content), 0, 0);
    resultsChart_ = new QChart;
    grid->addWidget(NewChartView(resultsChart_, content), 1, 0);
    accuracyChart_ = new QChart;
    grid->addWidget(NewChartView(accuracyChart_, content), 2, 0);

    // Qt Charts has no heat map; a table whose cells are coloured by cost is one, and it can
    // show the counts and tell each cell's figures in a tooltip.
    auto* mistakesBox = new QGroupBox(QStringLiteral("Your mistakes by strategy cell"), content);
    auto* mistakesLayout = new QVBoxLayout(mistakesBox);
    auto* explanation = new QLabel(
        QStringLiteral("Each cell holds how many times you played it against the advice; the "
                       "redder it is, the more those mistakes cost."),
        mistakesBox);
    explanation->setWordWrap(true);
    mistakesLayout->addWidget(explanation);
    mistakesGrid_ = new QTableWidget(mistakesBox);
    mistakesGrid_->setObjectName(QStringLiteral("mistakesGrid"));
    mistakesGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mistakesGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    mistakesGrid_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    mistakesGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    mistakesGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mistakesLayout->addWidget(mistakesGrid_, 1);
    offGrid_ = new QLabel(mistakesBox);
    offGrid_->setWordWrap(true);
    mistakesLayout->addWidget(offGrid_);
    grid->addWidget(mistakesBox, 0, 1, 3, 1, Qt::AlignTop);

    auto* habitsBox = new QGroupBox(QStringLiteral("Your five costliest habits"), content);
    auto* habitsLayout = new QVBoxLayout(habitsBox);
    habits_ = new QLabel(habitsBox);
    habits_->setObjectName(QStringLiteral("habits"));
    habits_->setWordWrap(true);
    habits_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    habitsLayout->addWidget(habits_);
    grid->addWidget(habitsBox, 3, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    scroll->setWidget(content);
    pages_->addWidget(scroll);
    problem_ = new QLabel(pages_);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setAlignment(Qt::AlignCenter);
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages_->addWidget(problem_);
    layout->addWidget(pages_, 1);

    exportResult_ = new QLabel(this);
    exportResult_->setObjectName(QStringLiteral("exportResult"));
    exportResult_->setWordWrap(true);
    layout->addWidget(exportResult_);

    connect(allTime_, &QCheckBox::toggled, this, [this](bool checked) {
        sinceEdit_->setEnabled(!checked);
        Refresh();
    });
    connect(sinceEdit_, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { AskAndExport(); });

    // Most of the screen, whatever its scale; the charts need room more than the desk does.
    if (const QScreen* shown = screen(); shown != nullptr) {
        resize(shown->availableSize() * 0.85);
    }
    Refresh();
}

void HistoryWindow::SetSince(std::optional<QDate> day) {
    {
        const QSignalBlocker blockDate(sinceEdit_);
        const QSignalBlocker blockAllTime(allTime_);
        if (day) {
            sinceEdit_->setDate(*day);
        }
        allTime_->setChecked(!day.has_value());
        sinceEdit_->setEnabled(day.has_value());
    }
    Refresh();
}

HistoryTime HistoryWindow::Since() const {
    if (allTime_->isChecked()) {
        return HistoryTime{};
    }
    return FromMilliseconds(QDateTime(sinceEdit_->date(), QTime(0, 0)).toMSecsSinceEpoch());
}

void HistoryWindow::ShowProblem(const QString& line) {
    // Nothing more is counted for this look.
    counted_ = generation_;
    problem_->setText(line);
    pages_->setCurrentWidget(problem_);
    summary_->clear();
    exportButton_->setEnabled(false);
}

HistoryWindow::~HistoryWindow() {
    // A count still running reads a database that stays; its answer goes nowhere.
    if (counting_.joinable()) {
        counting_.join();
    }
}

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

void HistoryWindow::Refresh() {
    std::error_code error;
    if (!std::filesystem::exists(database_, error)) {
        LogInfo("history window: no history at ", database_.string(),
                error ? ": " + error.message() : std::string());
        ShowProblem(QStringLiteral("No history yet: %1 does not exist.")
                        .arg(QString::fromStdString(database_.string())));
        return;
    }
    // One count at a time: a new one waits for the one before, whose answer is then dropped.
    if (counting_.joinable()) {
        counting_.join();
    }
    const std::uint64_t generation = ++generation_;
    const HistoryTime since = Since();
    try {
        // The games are few: their chart is drawn at once. The rounds may be millions: they
        // are counted on a thread of their own, and their charts follow.
        const HistoryQueries queries(database_);
        FillTokens(queries.TokensOverGames(since));
        summary_->setText(QStringLiteral("Counting the rounds..."));
        problem_->clear();
        pages_->setCurrentIndex(0);
        exportButton_->setEnabled(true);
    } catch (const std::exception& failure) {
        LogWarning("history window: cannot read ", database_.string(), ": ", failure.what());
        ShowProblem(QStringLiteral("The history cannot be read: %1").arg(failure.what()));
        return;
    }
    counting_ = std::thread([this, generation, since, database = database_] {
        std::optional<HistoryFigures> figures;
        std::string failure;
        try {
            figures = ReadHistoryFigures(database, since);
        } catch (const std::exception& caught) {
            failure = caught.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, figures = std::move(figures), failure] {
                if (generation != generation_) {
                    return;
                }
                if (!figures) {
                    LogWarning("history window: cannot read ", database_.string(), ": ", failure);
                    ShowProblem(QStringLiteral("The history cannot be read: %1")
                                    .arg(QString::fromStdString(failure)));
                } else {
                    ShowFigures(*figures);
                }
                counted_ = generation;
            },
            Qt::QueuedConnection);
    });
}

bool HistoryWindow::WaitForFigures(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (counted_ != generation_ && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return counted_ == generation_;
}

void HistoryWindow::ShowFigures(const HistoryFigures& figures) {
    {
        const HistorySummary& summary = figures.summary;
        QString text =
            QStringLiteral("%1 sessions, %2 games, %3 tokens; %4 rounds, %5 of them "
                           "played by you")
                .arg(summary.sessions)
                .arg(summary.games)
                .arg(Signed(static_cast<double>(summary.tokensWon - summary.tokensLost), 0))
                .arg(summary.rounds)
                .arg(summary.userRounds);
        if (const auto accuracy = summary.UserAccuracy()) {
            text += QStringLiteral("; %1 % of your decisions were the advice")
                        .arg(*accuracy * 100.0, 0, 'f', 1);
        }
        summary_->setText(text + QLatin1Char('.'));
    }
    FillResults(figures.results);
    FillAccuracy(figures.accuracy);
    FillMistakes(figures.cells);
    FillHabits(figures.habits);
}

namespace {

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

} // namespace

void HistoryWindow::FillTokens(const std::vector<TokenPoint>& points) {
    ClearChart(*tokensChart_);
    tokensChart_->setTitle(points.empty() ? QStringLiteral("Tokens over games: none finished")
                                          : QStringLiteral("Tokens over games"));
    // A marker is an item of its own to draw: beyond a few hundred games each marker stands
    // for the mean of a run of games, which reads the same at that width and draws at once.
    const std::size_t perMarker = (points.size() + kMostMarkers - 1) / kMostMarkers;
    auto* perGame = new QScatterSeries;
    perGame->setName(perMarker <= 1
                         ? QStringLiteral("Tokens of each game")
                         : QStringLiteral("Mean tokens of each %1 games").arg(perMarker));
    perGame->setMarkerSize(QFontMetrics(tokensChart_->font()).height() * 0.6);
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
    tokensChart_->addSeries(total);
    tokensChart_->addSeries(perGame);
    auto* games = new QValueAxis;
    games->setTitleText(QStringLiteral("Game"));
    games->setLabelFormat(QStringLiteral("%d"));
    games->setRange(0.5, static_cast<double>(std::max<std::size_t>(points.size(), 1)) + 0.5);
    games->setTickType(QValueAxis::TicksDynamic);
    games->setTickAnchor(1.0);
    games->setTickInterval(std::max(1.0, std::ceil(static_cast<double>(points.size()) / 10.0)));
    auto* tokens = new QValueAxis;
    tokens->setTitleText(QStringLiteral("Tokens"));
    tokens->setLabelFormat(QStringLiteral("%d"));
    // A tenth of the span either side keeps the highest and lowest points off the frame.
    const double tokenMargin = std::max(1.0, (high - low) / 10.0);
    tokens->setRange(low - tokenMargin, high + tokenMargin);
    tokens->applyNiceNumbers();
    tokensChart_->addAxis(games, Qt::AlignBottom);
    tokensChart_->addAxis(tokens, Qt::AlignLeft);
    for (QAbstractSeries* series : tokensChart_->series()) {
        series->attachAxis(games);
        series->attachAxis(tokens);
    }
}

void HistoryWindow::FillResults(const std::vector<ActorResults>& results) {
    ClearChart(*resultsChart_);
    resultsChart_->setTitle(QStringLiteral("Results per 100 rounds, with their 95 % bands"));
    const Actor order[] = {Actor::Auto, Actor::User};
    auto* means = new QBarSet(QStringLiteral("Bets won per 100 rounds"));
    auto* bars = new QBarSeries;
    bars->append(means);
    resultsChart_->addSeries(bars);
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
        resultsChart_->addSeries(band);
        bands.push_back(band);
        low = std::min(low, bottom);
        high = std::max(high, top);
    }
    auto* actors = new QBarCategoryAxis;
    actors->append(categories);
    auto* bets = new QValueAxis;
    // The chart's title says "per 100 rounds"; a long axis title would be cut short.
    bets->setTitleText(QStringLiteral("Bets"));
    bets->setLabelFormat(QStringLiteral("%.0f"));
    const double betMargin = std::max(1.0, (high - low) / 10.0);
    bets->setRange(low - betMargin, high + betMargin);
    bets->applyNiceNumbers();
    resultsChart_->addAxis(actors, Qt::AlignBottom);
    resultsChart_->addAxis(bets, Qt::AlignLeft);
    for (QAbstractSeries* series : resultsChart_->series()) {
        series->attachAxis(actors);
        series->attachAxis(bets);
    }
    // One legend entry says what the black bars are; a second would say it again.
    for (std::size_t i = 1; i < bands.size(); ++i) {
        for (QLegendMarker* marker : resultsChart_->legend()->markers(bands[i])) {
            marker->setVisible(false);
        }
    }
    if (!bands.empty()) {
        for (QLegendMarker* marker : resultsChart_->legend()->markers(bands.front())) {
            marker->setLabel(QStringLiteral("95 % band"));
        }
    }
}

void HistoryWindow::FillAccuracy(const std::vector<SessionAccuracy>& sessions) {
    ClearChart(*accuracyChart_);
    std::vector<std::pair<qint64, double>> points;
    for (const SessionAccuracy& session : sessions) {
        points.push_back({ToMilliseconds(session.start), session.Percent()});
    }
    std::sort(points.begin(), points.end());
    accuracyChart_->setTitle(points.empty()
                                 ? QStringLiteral("Your accuracy by session: no decisions of yours")
                                 : QStringLiteral("Your accuracy by session"));
    auto* accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("Decisions as advised"));
    accuracy->setPointsVisible(true);
    for (const auto& [when, percent] : points) {
        accuracy->append(static_cast<double>(when), percent);
    }
    accuracyChart_->addSeries(accuracy);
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
    accuracyChart_->addAxis(time, Qt::AlignBottom);
    accuracyChart_->addAxis(percent, Qt::AlignLeft);
    accuracy->attachAxis(time);
    accuracy->attachAxis(percent);
}

void HistoryWindow::FillMistakes(const std::vector<CellMistakes>& cells) {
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
    mistakesGrid_->clear();
    mistakesGrid_->setColumnCount(kDealerColumns);
    mistakesGrid_->setRowCount(static_cast<int>(rows.size()));
    QStringList columnNames;
    for (int column = 0; column < kDealerColumns; ++column) {
        columnNames << DealerColumnName(column);
    }
    mistakesGrid_->setHorizontalHeaderLabels(columnNames);
    std::map<QString, int> rowOf;
    QStringList rowNames;
    for (const auto& [key, name] : rows) {
        rowOf[name] = static_cast<int>(rowNames.size());
        rowNames << name;
    }
    mistakesGrid_->setVerticalHeaderLabels(rowNames);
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
        mistakesGrid_->setItem(rowOf.at(place->row), place->column, item);
    }
    // Every column shows in full, however narrow the window: the grid is as wide as its row
    // names and ten columns that each hold a three-digit count, in the grid's own font.
    const int cellWidth = mistakesGrid_->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    mistakesGrid_->horizontalHeader()->setMinimumSectionSize(cellWidth);
    mistakesGrid_->setMinimumWidth(mistakesGrid_->verticalHeader()->sizeHint().width() +
                                   kDealerColumns * cellWidth + 2 * mistakesGrid_->frameWidth());
    offGrid_->setText(elsewhere.isEmpty() ? QString()
                                          : QStringLiteral("Not on the grid: ") +
                                                elsewhere.join(QStringLiteral("; ")));
    offGrid_->setVisible(!elsewhere.isEmpty());
}

void HistoryWindow::FillHabits(const std::vector<Habit>& habits) {
    habitLines_.clear();
    for (const Habit& habit : habits) {
        habitLines_ << HabitSentence(habit);
    }
    habits_->setText(habitLines_.isEmpty() ? QStringLiteral("No mistakes of yours in this time.")
                                           : habitLines_.join(QLatin1Char('\n')));
}

QStringList HistoryWindow::HabitLines() const {
    return habitLines_;
}

QString HistoryWindow::Problem() const {
    return problem_->text();
}

std::optional<std::size_t> HistoryWindow::ExportRoundsCsv(const std::filesystem::path& file) {
    const QString shownFile = QString::fromStdString(file.string());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        const std::string reason = std::strerror(errno);
        LogWarning("history window: cannot write ", file.string(), ": ", reason);
        exportResult_->setText(QStringLiteral("Could not write %1: %2")
                                   .arg(shownFile, QString::fromStdString(reason)));
        return std::nullopt;
    }
    try {
        const HistoryQueries queries(database_);
        const std::size_t rounds = queries.ExportRoundsCsv(out, Since());
        out.close();
        if (!out) {
            const std::string reason = std::strerror(errno);
            LogWarning("history window: writing ", file.string(), " failed: ", reason);
            exportResult_->setText(QStringLiteral("Writing %1 failed: %2")
                                       .arg(shownFile, QString::fromStdString(reason)));
            return std::nullopt;
        }
        LogInfo("history window: ", rounds, " rounds exported to ", file.string());
        exportResult_->setText(
            QStringLiteral("%1 rounds written to %2").arg(rounds).arg(shownFile));
        return rounds;
    } catch (const std::exception& failure) {
        LogWarning("history window: cannot export ", database_.string(), ": ", failure.what());
        exportResult_->setText(
            QStringLiteral("The history cannot be exported: %1").arg(failure.what()));
        return std::nullopt;
    }
}

void HistoryWindow::AskAndExport() {
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export rounds to CSV"),
                                     QDir::home().filePath(QStringLiteral("tabrovo-rounds.csv")),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (file.isEmpty()) {
        return;
    }
    ExportRoundsCsv(file.toStdString());
}

} // namespace tabrovo
