#pragma once

#include "app/DiagnosisReport.h"
#include "board/Board.h"
#include "platform/BitmapResources.h"

#include <ostream>
#include <string>

namespace tabrovo {

// Exit statuses of `tabrovo --diagnose`.
inline constexpr int kDiagnoseFound = 0;
inline constexpr int kDiagnoseNotFound = 1;
inline constexpr int kDiagnoseBadInput = 2;

// One reading by a board on its desktop, printed: the findings' text, whose first line is
// "game: found at X,Y" or "game: not found"; with `outputFolder` the report is written there
// too and its place said. The exit status: found, not found, or bad input when the report
// could not be written (with one line on `err`).
int PrintDiagnosis(Board& board, const std::string& outputFolder, const ReportContext& context,
                   std::ostream& out, std::ostream& err);

// `tabrovo --diagnose --image FILE`: the screenshot read as the screen, as PrintDiagnosis
// prints it. A file that cannot be read as a screenshot is said in one line on `err`, with the
// bad-input status.
int DiagnoseScreenshot(const std::string& imagePath, const std::string& outputFolder,
                       const BitmapResources& resources, ReportContext context, std::ostream& out,
                       std::ostream& err);

} // namespace tabrovo
