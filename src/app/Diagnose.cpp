#include "app/Diagnose.h"

#include "app/PictureScreen.h"
#include "base/Log.h"
#include "board/Diagnosis.h"
#include "board/KessalyBoard.h"
#include "platform/SystemClock.h"

namespace tabrovo {

int PrintDiagnosis(Board& board, const std::string& outputFolder, const ReportContext& context,
                   std::ostream& out, std::ostream& err) {
    const Findings findings = DiagnoseOnce(board);
    out << FindingsText(findings);
    out.flush();
    if (!outputFolder.empty()) {
        std::string error;
        const auto written = WriteReport(findings, context, outputFolder, error);
        if (!written) {
            err << "tabrovo: the report was not written: " << error << "\n";
            return kDiagnoseBadInput;
        }
        out << "\nReport written to " << written->string() << "\n";
    }
    return findings.locate.found ? kDiagnoseFound : kDiagnoseNotFound;
}

int DiagnoseScreenshot(const std::string& imagePath, const std::string& outputFolder,
                       const BitmapResources& resources, ReportContext context, std::ostream& out,
                       std::ostream& err) {
    std::string reason;
    auto picture = LoadScreenshot(imagePath, reason);
    if (!picture) {
        LogError("diagnosis of a screenshot: ", reason);
        err << "tabrovo: " << reason << "\n";
        return kDiagnoseBadInput;
    }
    LogInfo("diagnosis of the screenshot ", imagePath, " (", picture->Width(), " x ",
            picture->Height(), ")");
    PictureScreen screen(std::move(*picture), imagePath);
    SystemClock clock;
    CKessalyBoard board(
        BoardPlatform{screen.Windows(), screen.Capture(), screen.Input(), clock, resources});
    context.backend = "picture file " + imagePath;
    return PrintDiagnosis(board, outputFolder, context, out, err);
}

} // namespace tabrovo
