#include "app/HistoryWindow.h"

#include "../history/HistoryFixtures.h"
#include "CoachLogs.h"
#include "TestFolder.h"
#include "app/MainMenus.h"
#include "history/HistoryQueries.h"
#include "history/HistoryStore.h"
#include "journal/PlayJournal.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QScatterSeries>
#include <QTableWidget>
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using test::At;
using test::Round;

// Two sessions a week apart, worked out by hand:
//   session 1 (Jan 5): game 1 +300 tokens, auto rounds +1, -1, +1.5;
//                      game 2 -100 tokens, user rounds A (hit, stand; hard 12 v 3 hit for
//                      stand, 0.04; -1) and B (stand; hard 16 v 10 stand for hit, 0.03; -1):
//                      3 decisions, 2 wrong.
//   session 2 (Jan 12): game 3 +50 tokens, user rounds C (split, hit, stand, stand; hard 16 v 10,
//                      0.03; +2) and D (hit; pair 8,8 v A hit for split, 0.2; +2), auto round
//                      0: 5 decisions, 2 wrong.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        HistoryStore store(folder_.Path());
        const SessionId first = store.BeginSession(test::Session(At(2026, 1, 5, 10)));
        const GameId one = store.BeginGame(first, test::Game(At(2026, 1, 5, 10)));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 1), Actor::Auto, {Play::Stand}, 1));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 2), Actor::Auto, {Play::Hit}, -1));
        store.RecordRound(one, Round(At(2026, 1, 5, 10, 3), Actor::Auto, {}, 1.5));
        store.EndGame(one, At(2026, 1, 5, 10, 30), 1000, 300);
        const GameId two = store.BeginGame(first, test::Game(At(2026, 1, 5, 11)));
        store.RecordRound(two, Round(At(2026, 1, 5, 11, 1), Actor::User, {Play::Hit, Play::Stand},
                                     -1, {{"hard 12 v 3", Play::Stand, Play::Hit, 0.04}}));
        store.RecordRound(two, Round(At(2026, 1, 5, 11, 2), Actor::User, {Play::Stand}, -1,
                                     {{"hard 16 v 10", Play::Hit, Play::Stand, 0.03}}));
        store.EndGame(two, At(2026, 1, 5, 11, 30), 200, -100);
        store.EndSession(first, At(2026, 1, 5, 12));

        const SessionId second = store.BeginSession(test::Session(At(2026, 1, 12, 9)));
        const GameId three = store.BeginGame(second, test::Game(At(2026, 1, 12, 9)));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 1), Actor::User,
                                       {Play::Split, Play::Hit, Play::Stand, Play::Stand}, 2,
                                       {{"hard 16 v 10", Play::Hit, Play::Stand, 0.03}}));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 2), Actor::User, {Play::Hit}, 2,
                                       {{"pair 8,8 v A", Play::Split, Play::Hit, 0.2}}));
        store.RecordRound(three, Round(At(2026, 1, 12, 9, 3), Actor::Auto, {Play::Stand}, 0));
        store.EndGame(three, At(2026, 1, 12, 9, 30), 500, 50);
        // The store's end writes everything still queued.
    }

    std::filesystem::path Database() const { return folder_.Path() / kHistoryFileName; }

    test::TestFolder folder_{"tabrovo-history-window"};
};

template <typename Series>
Series* SeriesNamed(const QChart& chart, const QString& name) {
    for (QAbstractSeries* series : chart.series()) {
        if (series->name() == name) {
            return qobject_cast<Series*>(series);
        }
    }
    return nullptr;
}

std::vector<double> Ys(const QXYSeries& series) {
    std::vector<double> ys;
    for (const QPointF& point : series.points()) {
        ys.push_back(point.y());
    }
    return ys;
}

QBarSet* Means(const QChart& chart) {
    for (QAbstractSeries* series : chart.series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(series); bars != nullptr) {
            return bars->barSets().value(0);
        }
    }
    return nullptr;
}

std::optional<std::pair<double, double>> BandEnds(const QChart& chart, const QString& name) {
    const auto* band = SeriesNamed<QLineSeries>(chart, name);
    if (band == nullptr) {
        return std::nullopt;
    }
    const std::vector<double> ys = Ys(*band);
    return std::pair{*std::min_element(ys.begin(), ys.end()),
                     *std::max_element(ys.begin(), ys.end())};
}

// The grid's cells that hold something, by row name and up card.
std::map<QString, std::pair<QString, double>> FilledCells(const QTableWidget& grid) {
    std::map<QString, std::pair<QString, double>> cells;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (const QTableWidgetItem* item = grid.item(row, column); item != nullptr) {
                cells[grid.verticalHeaderItem(row)->text() + " v " +
                      grid.horizontalHeaderItem(column)->text()] = {
                    item->text(), item->data(Qt::UserRole).toDouble()};
            }
        }
    }
    return cells;
}

TEST_F(HistoryWindowTest, ChartsShowWhatTheHistoryHoldsOverAllTime) {
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    ASSERT_EQ(window.Problem(), QString());
    const HistoryQueries queries(Database());

    // Tokens: a point per game and the running total through them.
    const auto* perGame = SeriesNamed<QScatterSeries>(*window.TokensChart(), "Tokens of each game");
    const auto* total = SeriesNamed<QLineSeries>(*window.TokensChart(), "Running total");
    ASSERT_NE(perGame, nullptr);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(Ys(*perGame), (std::vector<double>{300, -100, 50}));
    EXPECT_EQ(Ys(*total), (std::vector<double>{300, 200, 250}));
    EXPECT_EQ(perGame->points().back().x(), 3.0);

    // Results: auto-play (1 - 1 + 1.5 + 0) / 4 and the user's (-1 - 1 + 2 + 2) / 4 per 100
    // rounds, each with its band's ends where the query puts them.
    const QBarSet* means = Means(*window.ResultsChart());
    ASSERT_NE(means, nullptr);
    ASSERT_EQ(means->count(), 2);
    EXPECT_DOUBLE_EQ(means->at(0), 37.5);
    EXPECT_DOUBLE_EQ(means->at(1), 50.0);
    const std::vector<ActorResults> results = queries.ResultsByActor();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [actor, name] :
         {std::pair{0, "95 % band, auto-play"}, {1, "95 % band, your play"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(results[actor].bandPer100);
        const auto ends = BandEnds(*window.ResultsChart(), name);
        ASSERT_TRUE(ends);
        EXPECT_NEAR(ends->first, results[actor].betsPer100 - *results[actor].bandPer100, 1e-9);
        EXPECT_NEAR(ends->second, results[actor].betsPer100 + *results[actor].bandPer100, 1e-9);
        EXPECT_GT(ends->second - ends->first, 1.0);
    }

    // Accuracy: 1 of 3 decisions as advised on Jan 5, 3 of 5 on Jan 12, at the sessions' starts.
    const auto* accuracy =
        SeriesNamed<QLineSeries>(*window.AccuracyChart(), "Decisions as advised");
    ASSERT_NE(accuracy, nullptr);
    ASSERT_EQ(accuracy->count(), 2);
    EXPECT_NEAR(accuracy->at(0).y(), 100.0 / 3.0, 1e-9);
    EXPECT_NEAR(accuracy->at(1).y(), 60.0, 1e-9);
    EXPECT_EQ(accuracy->at(0).x(), static_cast<double>(ToMilliseconds(At(2026, 1, 5, 10))));
    EXPECT_EQ(accuracy->at(1).x(), static_cast<double>(ToMilliseconds(At(2026, 1, 12, 9))));

    // The grid holds exactly the cells the query counts, with their counts and costs, and the
    // costliest is the reddest.
    const auto cells = FilledCells(*window.MistakesGrid());
    const std::vector<CellMistakes> byCell = queries.MistakesByCell();
    ASSERT_EQ(cells.size(), byCell.size());
    for (const CellMistakes& cell : byCell) {
        SCOPED_TRACE(cell.cell);
        const auto found = cells.find(QString::fromStdString(cell.cell));
        ASSERT_NE(found, cells.end());
        EXPECT_EQ(found->second.first, QString::number(cell.count));
        EXPECT_DOUBLE_EQ(found->second.second, cell.costBets);
    }
    EXPECT_EQ(cells.at("hard 16 v 10").first, "2");
    const auto redness = [&](const char* row, const char* up) {
        const QTableWidget& grid = *window.MistakesGrid();
        for (int r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < grid.columnCount(); ++c) {
                if (grid.verticalHeaderItem(r)->text() == row &&
                    grid.horizontalHeaderItem(c)->text() == up) {
                    const QColor colour = grid.item(r, c)->background().color();
                    return colour.red() - colour.green();
                }
            }
        }
        return -1;
    };
    EXPECT_GT(redness("pair 8,8", "A"), redness("hard 16", "10"));
    EXPECT_GT(redness("hard 16", "10"), redness("hard 12", "3"));

    EXPECT_EQ(window.HabitLines(),
              (QStringList{"You hit on pair 8,8 v A once, which cost 0.20 bets.",
                           "You stood on hard 16 v 10 2 times, which cost 0.06 bets.",
                           "You hit on hard 12 v 3 once, which cost 0.04 bets."}));
}

TEST_F(HistoryWindowTest, ASinceDateLeavesTheOlderSessionOut) {
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    window.SetSince(QDate(2026, 1, 10));
    ASSERT_TRUE(window.WaitForFigures());
    ASSERT_EQ(window.Problem(), QString());

    const auto* perGame = SeriesNamed<QScatterSeries>(*window.TokensChart(), "Tokens of each game");
    ASSERT_NE(perGame, nullptr);
    EXPECT_EQ(Ys(*perGame), std::vector<double>{50});
    // Auto-play's single round there has no band; the user's two +2 rounds have one of no width.
    const QBarSet* means = Means(*window.ResultsChart());
    ASSERT_NE(means, nullptr);
    EXPECT_DOUBLE_EQ(means->at(0), 0.0);
    EXPECT_DOUBLE_EQ(means->at(1), 200.0);
    EXPECT_FALSE(BandEnds(*window.ResultsChart(), "95 % band, auto-play"));
    EXPECT_EQ(BandEnds(*window.ResultsChart(), "95 % band, your play"), std::pair(200.0, 200.0));
    const auto* accuracy =
        SeriesNamed<QLineSeries>(*window.AccuracyChart(), "Decisions as advised");
    ASSERT_NE(accuracy, nullptr);
    EXPECT_EQ(Ys(*accuracy), std::vector<double>{60.0});
    const auto cells = FilledCells(*window.MistakesGrid());
    EXPECT_EQ(cells.count("hard 12 v 3"), 0u);
    EXPECT_EQ(cells.at("hard 16 v 10").first, "1");
    EXPECT_EQ(window.HabitLines().size(), 2);

    // And "all time" brings it back.
    window.SetSince(std::nullopt);
    ASSERT_TRUE(window.WaitForFigures());
    EXPECT_EQ(Ys(*SeriesNamed<QScatterSeries>(*window.TokensChart(), "Tokens of each game")),
              (std::vector<double>{300, -100, 50}));
}

TEST_F(HistoryWindowTest, ExportWritesTheRoundsOfTheChosenTimeAsTheQueryDoes) {
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    const HistoryQueries queries(Database());
    for (const std::optional<QDate> since :
         {std::optional<QDate>(), std::optional(QDate(2026, 1, 10))}) {
        SCOPED_TRACE(since ? since->toString().toStdString() : "all time");
        window.SetSince(since);
        ASSERT_TRUE(window.WaitForFigures());
        const std::filesystem::path file = folder_.Path() / "rounds.csv";
        const auto written = window.ExportRoundsCsv(file);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, since ? 3u : 8u);
        std::ostringstream expected;
        queries.ExportRoundsCsv(expected, window.Since());
        std::ifstream in(file, std::ios::binary);
        std::stringstream actual;
        actual << in.rdbuf();
        EXPECT_EQ(actual.str(), expected.str());
    }
    // A file that cannot be made is told, not thrown.
    EXPECT_FALSE(window.ExportRoundsCsv(folder_.Path() / "no-such-folder" / "rounds.csv"));
}

TEST_F(HistoryWindowTest, AMissingOrDamagedDatabaseShowsOneLineInsteadOfTheCharts) {
    const std::filesystem::path damaged = folder_.Path() / "damaged.sqlite";
    std::ofstream(damaged) << "this is not a database, only text where one should be\n";
    const struct {
        std::filesystem::path database;
        const char* says;
    } cases[] = {
        {folder_.Path() / "nowhere" / kHistoryFileName, "No history yet"},
        {damaged, "The history cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        HistoryWindow window(c.database);
        EXPECT_TRUE(window.Problem().startsWith(c.says)) << window.Problem().toStdString();
        EXPECT_FALSE(window.Problem().contains('\n'));
        // Changing the time reads again and still says so.
        window.SetSince(QDate(2026, 1, 10));
        ASSERT_TRUE(window.WaitForFigures());
        EXPECT_TRUE(window.Problem().startsWith(c.says));
    }
}

TEST_F(HistoryWindowTest, ShownItsTextsFitTheirPlaces) {
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    window.show();
    QApplication::processEvents();
    const QTableWidget& grid = *window.MistakesGrid();
    const QFontMetrics header(grid.verticalHeader()->font());
    EXPECT_GE(grid.verticalHeader()->width(), header.horizontalAdvance("pair 10,10"));
    EXPECT_EQ(grid.rowCount(), 16 + 8 + 10);
    // Every row of the grid shows in full, without a scroll bar of its own.
    EXPECT_GE(grid.viewport()->height(),
              grid.rowViewportPosition(grid.rowCount() - 1) + grid.rowHeight(grid.rowCount() - 1));
    const auto* habits = window.findChild<QLabel*>("habits");
    ASSERT_NE(habits, nullptr);
    EXPECT_GE(habits->height(), 3 * habits->fontMetrics().lineSpacing());
    // For a look at the window as a user sees it: run under a real X server with
    // TABROVO_HISTORY_SCREENSHOT=file.png (and QT_SCALE_FACTOR for a scaled desktop).
    if (const QString shot = qEnvironmentVariable("TABROVO_HISTORY_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();
    }
}

// The window over a history the program itself kept: the practice table's games of the
// coach's fixtures handed to the journal reading by reading, two sessions played by hand and
// one on auto-play. Every chart reads back what the database holds.
class HistoryWindowOfPlayedGames : public ::testing::Test {
protected:
    void SetUp() override {
        HistoryStore store(folder_.Path());
        const struct {
            const char* log;
            Actor actor;
        } sessions[] = {{"seed1.jsonl", Actor::User},
                        {"seed2.jsonl", Actor::Auto},
                        {"seed3.jsonl", Actor::User}};
        auto clock = At(2026, 3, 2, 9);
        for (const auto& session : sessions) {
            SessionRecord record;
            record.start = clock;
            record.desktop = "X11";
            PlayJournal journal(&store, record);
            for (const auto& event : test::ReadCoachLog(session.log)) {
                clock += std::chrono::seconds(2);
                if (event["ev"] == "game") {
                    journal.GameOver(event["score"].get<int>(), clock);
                }
                if (event["ev"] != "table") {
                    continue;
                }
                TableReport report;
                report.table = test::ObservationOf(event);
                report.actor = session.actor;
                report.time = clock;
                journal.Reading(report);
            }
            journal.Flush();
            clock += std::chrono::hours(24);
        }
    }
    std::filesystem::path Database() const { return folder_.Path() / kHistoryFileName; }

    test::TestFolder folder_{"tabrovo-history-played"};
};

TEST_F(HistoryWindowOfPlayedGames, EveryChartReadsBackWhatTheDatabaseHolds) {
    const HistoryQueries queries(Database());
    ASSERT_EQ(queries.Rounds().size(), 300u);
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    ASSERT_EQ(window.Problem(), QString());

    std::vector<double> tokens;
    std::vector<double> totals;
    for (const TokenPoint& point : queries.TokensOverGames()) {
        tokens.push_back(static_cast<double>(point.tokens));
        totals.push_back(static_cast<double>(point.runningTotal));
    }
    ASSERT_EQ(tokens.size(), 12u);
    EXPECT_EQ(Ys(*SeriesNamed<QScatterSeries>(*window.TokensChart(), "Tokens of each game")),
              tokens);
    EXPECT_EQ(Ys(*SeriesNamed<QLineSeries>(*window.TokensChart(), "Running total")), totals);

    const std::vector<ActorResults> results = queries.ResultsByActor();
    ASSERT_EQ(results.size(), 2u);
    const QBarSet* means = Means(*window.ResultsChart());
    ASSERT_NE(means, nullptr);
    for (int actor = 0; actor < 2; ++actor) {
        EXPECT_EQ(results[static_cast<std::size_t>(actor)].rounds, actor == 0 ? 100 : 200);
        EXPECT_DOUBLE_EQ(means->at(actor), results[static_cast<std::size_t>(actor)].betsPer100);
    }
    const auto band = BandEnds(*window.ResultsChart(), "95 % band, your play");
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->second - band->first, 2 * *results[1].bandPer100, 1e-9);

    // Two sessions of the user's, each mostly as advised (the fixtures' policy errs about one
    // time in eight), and the auto-play session not among them.
    const auto* accuracy =
        SeriesNamed<QLineSeries>(*window.AccuracyChart(), "Decisions as advised");
    ASSERT_NE(accuracy, nullptr);
    const std::vector<SessionAccuracy> sessions = queries.AccuracyBySession();
    ASSERT_EQ(sessions.size(), 2u);
    ASSERT_EQ(accuracy->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const SessionAccuracy& session = sessions[static_cast<std::size_t>(i)];
        EXPECT_EQ(accuracy->at(i).x(), static_cast<double>(ToMilliseconds(session.start)));
        EXPECT_DOUBLE_EQ(accuracy->at(i).y(), session.Percent());
        EXPECT_GT(session.Percent(), 70.0);
        EXPECT_LT(session.Percent(), 100.0);
    }

    const auto cells = FilledCells(*window.MistakesGrid());
    const std::vector<CellMistakes> byCell = queries.MistakesByCell();
    std::size_t onGrid = 0;
    for (const CellMistakes& cell : byCell) {
        if (!GridPlaceOf(QString::fromStdString(cell.cell))) {
            continue; // insurance has no cell on the grid
        }
        ++onGrid;
        const auto found = cells.find(QString::fromStdString(cell.cell));
        ASSERT_NE(found, cells.end()) << cell.cell;
        EXPECT_EQ(found->second.first, QString::number(cell.count));
        EXPECT_DOUBLE_EQ(found->second.second, cell.costBets);
    }
    EXPECT_EQ(cells.size(), onGrid);
    EXPECT_GT(onGrid, 10u);
    EXPECT_EQ(window.HabitLines().size(), 5);
}

// For a look at the window as a user sees it: run under a real X server with
// TABROVO_HISTORY_SCREENSHOT=file.png (and QT_SCALE_FACTOR=2 for a desktop at 200 %).
TEST_F(HistoryWindowOfPlayedGames, ShownAtTheDesktopsScaleItsGridShowsEveryRow) {
    HistoryWindow window(Database());
    ASSERT_TRUE(window.WaitForFigures());
    window.show();
    QApplication::processEvents();
    const QTableWidget& grid = *window.MistakesGrid();
    EXPECT_GE(grid.viewport()->height(),
              grid.rowViewportPosition(grid.rowCount() - 1) + grid.rowHeight(grid.rowCount() - 1));
    if (const QString shot = qEnvironmentVariable("TABROVO_HISTORY_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();
    }
}

// Hundreds of games: each marker stands for the mean of a run of them, and the running total
// still passes through every game.
TEST(HistoryWindowTokens, ManyGamesAreMarkedByTheMeanOfEachRun) {
    const test::TestFolder folder("tabrovo-history-many-games");
    {
        HistoryStore store(folder.Path());
        const SessionId session = store.BeginSession(test::Session(At(2026, 2, 1)));
        for (int i = 0; i < 300; ++i) {
            const GameId game = store.BeginGame(session, test::Game(At(2026, 2, 1, 1, i)));
            store.EndGame(game, At(2026, 2, 1, 1, i), 100, i % 2 == 0 ? 10 : -4);
        }
    }
    HistoryWindow window(folder.Path() / kHistoryFileName);
    ASSERT_TRUE(window.WaitForFigures());
    const auto* markers =
        SeriesNamed<QScatterSeries>(*window.TokensChart(), "Mean tokens of each 3 games");
    ASSERT_NE(markers, nullptr);
    ASSERT_EQ(markers->count(), 100);
    // Games 1 to 3: 10, -4, 10; games 4 to 6: -4, 10, -4.
    EXPECT_DOUBLE_EQ(markers->at(0).x(), 2.0);
    EXPECT_DOUBLE_EQ(markers->at(0).y(), 16.0 / 3.0);
    EXPECT_DOUBLE_EQ(markers->at(1).y(), 2.0 / 3.0);
    const auto* total = SeriesNamed<QLineSeries>(*window.TokensChart(), "Running total");
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->count(), 300);
    EXPECT_DOUBLE_EQ(total->at(299).y(), 150 * 10 - 150 * 4);
}

TEST(HistoryWindowMenu, HistoryFollowsTheProgramOptions) {
    QWidget owner;
    const QMenuBar* bar = BuildMainMenuBar(owner, {});
    const QMenu* options = FindMenu(*bar, "Options");
    ASSERT_NE(options, nullptr);
    ASSERT_GE(options->actions().size(), 2);
    EXPECT_EQ(CommandOf(options->actions().at(0)), CommandId::kProgramOptions);
    EXPECT_EQ(CommandOf(options->actions().at(1)), CommandId::kHistory);
    EXPECT_EQ(options->actions().at(1)->text(), "&History...");
}

TEST(HistoryWindowWords, CellsFindTheirPlaceOnTheGrid) {
    const struct {
        const char* cell;
        std::optional<std::pair<const char*, int>> place;
    } cases[] = {
        {"hard 16 v 10", std::pair{"hard 16", 8}},
        {"soft A,7 v 2", std::pair{"soft A,7", 0}},
        {"pair A,A v A", std::pair{"pair A,A", 9}},
        {"pair 10,10 v 6", std::pair{"pair 10,10", 4}},
        {"insurance 16 v A", std::nullopt},
        {"hard 16 v 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto place = GridPlaceOf(c.cell);
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (place) {
            EXPECT_EQ(place->row, c.place->first);
            EXPECT_EQ(place->column, c.place->second);
        }
    }
}

} // namespace
} // namespace tabrovo
