#include "app/ProblemReports.h"

#include "base/Log.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace tabrovo {

namespace {

constexpr int kPollMs = 100;

} // namespace

ProblemReports::ProblemReports(CKessalyBoard& board, ReportContext context)
    : board_(board), context_(std::move(context)) {}

std::optional<std::filesystem::path> ProblemReports::Save(bool tell, QWidget* parent) {
    if (waiting_ != nullptr) {
        LogInfo("a report already waits for the next reading");
        return std::nullopt;
    }
    recordingBefore_ = board_.RecordingFindings();
    // Turned on now, the recording holds no reading made before it.
    board_.SetFindingsRecording(FindingsRecording::On);
    std::optional<Findings> findings = board_.LastFindings();
    if (!findings && board_.AutoPlaying()) {
        WaitForReading(tell, parent);
        return std::nullopt;
    }
    if (!findings) {
        board_.RunCycle(ReadFirst::Yes, PerformMoves::No);
        findings = board_.LastFindings();
    }
    EndRecording();
    return Write(findings, tell, parent);
}

void ProblemReports::WaitForReading(bool tell, QWidget* parent) {
    LogInfo("the report waits for auto-play's next reading");
    waitingParent_ = parent;
    waiting_ = new QTimer(this);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitForReadingMs);
    connect(waiting_, &QTimer::timeout, this, [this, tell, deadline] {
        std::optional<Findings> findings = board_.LastFindings();
        if (!findings && std::chrono::steady_clock::now() < deadline) {
            return;
        }
        waiting_->deleteLater();
        waiting_ = nullptr;
        EndRecording();
        Write(findings, tell, waitingParent_);
    });
    waiting_->start(kPollMs);
}

void ProblemReports::EndRecording() {
    if (!recordingBefore_) {
        board_.SetFindingsRecording(FindingsRecording::Off);
    }
}

std::optional<std::filesystem::path> ProblemReports::Write(const std::optional<Findings>& findings,
                                                           bool tell, QWidget* parent) {
    if (!findings) {
        LogWarning("no report: nothing has been read yet");
        if (tell) {
            QMessageBox::warning(parent, QStringLiteral("Save report"),
                                 QStringLiteral("Nothing has been read yet to report; try again "
                                                "in a second."));
        }
        return std::nullopt;
    }
    std::string error;
    const auto folder = WriteReport(*findings, context_, DefaultReportFolder(), error);
    if (!folder) {
        LogError("report not written: ", error);
        if (tell) {
            QMessageBox::warning(parent, QStringLiteral("Save report"),
                                 QStringLiteral("The report could not be written: %1")
                                     .arg(QString::fromStdString(error)));
        }
        return std::nullopt;
    }
    LogInfo("report written to ", folder->string());
    if (tell) {
        QMessageBox::information(
            parent, QStringLiteral("Save report"),
            QStringLiteral("The report is in\n%1\n\nIt holds a picture of the game's window, "
                           "what Tabrovo found in it, your options and the end of Tabrovo's "
                           "log. Send the folder with your question.")
                .arg(QString::fromStdString(folder->string())));
    }
    return folder;
}

} // namespace tabrovo
