#include "app/HistoryWindow.h"

#include "app/HistoryExport.h"
#include "base/Log.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <system_error>
#include <utility>

namespace tabrovo {

namespace {

// The day the "since" box offers first: a month back.
constexpr int kDefaultDaysBack = 30;

QString Signed(double value, int decimals) {
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

} // namespace

HistoryWindow::HistoryWindow(std::filesystem::path database, QWidget* parent)
    : QDialog(parent), database_(std::move(database)),
      count_(*this, [this](const std::optional<HistoryFigures>& figures, const std::string& why) {
          if (!figures) {
              LogWarning("history window: cannot read ", database_.string(), ": ", why);
              ShowProblem(QStringLiteral("The history cannot be read: %1")
                              .arg(QString::fromStdString(why)));
              return;
          }
          ShowFigures(*figures);
      }) {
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

    tokens_ = std::make_unique<tabrovo::TokensChart>(content);
    grid->addWidget(tokens_->View(), 0, 0);
    results_ = std::make_unique<tabrovo::ResultsChart>(content);
    grid->addWidget(results_->View(), 1, 0);
    accuracy_ = std::make_unique<tabrovo::AccuracyChart>(content);
    grid->addWidget(accuracy_->View(), 2, 0);
    mistakes_ = std::make_unique<tabrovo::MistakesGrid>(content);
    grid->addWidget(mistakes_->Box(), 0, 1, 3, 1, Qt::AlignTop);
    habits_ = std::make_unique<HabitsList>(content);
    grid->addWidget(habits_->Box(), 3, 0, 1, 2);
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
    count_.Cancel();
    problem_->setText(line);
    pages_->setCurrentWidget(problem_);
    summary_->clear();
    exportButton_->setEnabled(false);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::Refresh() {
    std::error_code error;
    if (!std::filesystem::exists(database_, error)) {
        LogInfo("history window: no history at ", database_.string(),
                error ? ": " + error.message() : std::string());
        ShowProblem(QStringLiteral("No history yet: %1 does not exist.")
                        .arg(QString::fromStdString(database_.string())));
        return;
    }
    try {
        // The games are few: their chart is drawn at once. The rounds may be millions: they
        // are counted on a thread of their own, and their charts follow.
        const HistoryQueries queries(database_);
        tokens_->Fill(queries.TokensOverGames(Since()));
        summary_->setText(QStringLiteral("Counting the rounds..."));
        problem_->clear();
        pages_->setCurrentIndex(0);
        exportButton_->setEnabled(true);
    } catch (const std::exception& failure) {
        LogWarning("history window: cannot read ", database_.string(), ": ", failure.what());
        ShowProblem(QStringLiteral("The history cannot be read: %1").arg(failure.what()));
        return;
    }
    count_.Start(database_, Since());
}

bool HistoryWindow::WaitForFigures(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!count_.Done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return count_.Done();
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
    results_->Fill(figures.results);
    accuracy_->Fill(figures.accuracy);
    mistakes_->Fill(figures.cells);
    habits_->Fill(figures.habits);
}

QString HistoryWindow::Problem() const {
    return problem_->text();
}

std::optional<std::size_t> HistoryWindow::ExportRoundsCsv(const std::filesystem::path& file) {
    const RoundsExport written = tabrovo::ExportRoundsCsv(database_, Since(), file);
    exportResult_->setText(written.message);
    return written.rounds;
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
