#pragma once

#include "board/Findings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// What a report tells besides the findings: the program and where it runs.
struct ReportContext {
    std::string version;
    // The desktop and how the program reaches it ("X11, window manager ...", "picture file").
    std::string backend;
    // The settings file, whose options the report lists.
    std::string iniPath;
    // The program's log, whose end the report holds.
    std::filesystem::path logPath;
};

// Lines of the report's log part.
inline constexpr std::size_t kReportLogLines = 200;

// Writes a report of one reading into `folder` (made when missing): snapshot.png, the window's
// picture as read; annotated.png, the same with the findings marked; findings.txt; and
// report.txt with the version, the desktop, the desktop's scale, the browser window's class,
// the options and the end of the log. Nothing, with the reason in `error`, when a part could
// not be written; the findings then are all the user has, and the caller says so.
std::optional<std::filesystem::path> WriteReport(const Findings& findings,
                                                 const ReportContext& context,
                                                 const std::filesystem::path& folder,
                                                 std::string& error);

// A new folder name for a report under the program's state folder
// ($XDG_STATE_HOME/tabrovo/reports/report-YYYYMMDD-HHMMSS), or under the working folder when
// there is no state folder.
std::filesystem::path DefaultReportFolder();

// The last `count` lines of the log, reaching into the rotated file before it when the
// current one holds fewer.
std::vector<std::string> LastLogLines(const std::filesystem::path& logPath, std::size_t count);

} // namespace tabrovo
