#pragma once

#include "app/DiagnosisReport.h"
#include "board/KessalyBoard.h"

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <optional>

class QTimer;
class QWidget;

namespace tabrovo {

// Reports of a problem: a folder with what the program sees now (the game window's picture,
// the findings, the options and the end of the log), made from a reading recorded for it, and
// the message that tells the user where it went.
class ProblemReports final : public QObject {
public:
    // How long a report made during auto-play waits for the worker's next reading.
    static constexpr int kWaitForReadingMs = 5000;

    ProblemReports(CKessalyBoard& board, ReportContext context);

    // Writes a report and, with `tell`, says where (or why not) in a message box over
    // `parent`; the folder. Outside auto-play the reading is made here when none with findings
    // was recorded yet. During auto-play the worker makes the readings: the report then waits
    // for its next one and is written (and told) when it comes, and nothing is returned now.
    std::optional<std::filesystem::path> Save(bool tell, QWidget* parent);
    // Whether a report waits for the worker's next reading.
    bool Waiting() const { return waiting_ != nullptr; }

private:
    std::optional<std::filesystem::path> Write(const std::optional<Findings>& findings, bool tell,
                                               QWidget* parent);
    void WaitForReading(bool tell, QWidget* parent);
    // Findings are recorded only for as long as someone wanted them before the report.
    void EndRecording();

    CKessalyBoard& board_;
    ReportContext context_;
    bool recordingBefore_ = false;
    QTimer* waiting_ = nullptr;
    QPointer<QWidget> waitingParent_;
};

} // namespace tabrovo
