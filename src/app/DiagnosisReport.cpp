#include "app/DiagnosisReport.h"

#include "base/FileLog.h"
#include "base/Log.h"
#include "config/CConfig.h"
#include "config/ProgramOptions.h"
#include "platform/png/PngCodec.h"

#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        LogError("report: ", error);
        return false;
    }
    return true;
}

void ReadLines(const fs::path& path, std::deque<std::string>& lines) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
}

} // namespace

std::vector<std::string> LastLogLines(const fs::path& logPath, std::size_t count) {
    std::deque<std::string> lines;
    if (logPath.empty()) {
        return {};
    }
    ReadLines(logPath, lines);
    if (lines.size() < count) {
        std::deque<std::string> older;
        ReadLines(fs::path(logPath.string() + ".1"), older);
        lines.insert(lines.begin(), older.begin(), older.end());
    }
    while (lines.size() > count) {
        lines.pop_front();
    }
    return {lines.begin(), lines.end()};
}

fs::path DefaultReportFolder() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char name[40];
    std::strftime(name, sizeof name, "report-%Y%m%d-%H%M%S", &local);
    const fs::path log = DefaultLogPath();
    return (log.empty() ? fs::current_path() : log.parent_path() / "reports") / name;
}

std::optional<fs::path> WriteReport(const Findings& findings, const ReportContext& context,
                                    const fs::path& folder, std::string& error) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made || !fs::is_directory(folder)) {
        error =
            "cannot make the folder " + folder.string() + (made ? " (" + made.message() + ")" : "");
        LogError("report: ", error);
        return std::nullopt;
    }
    const Bitmap& snapshot = findings.locate.snapshot;
    if (!snapshot.IsEmpty()) {
        if (!SavePngFile(snapshot, (folder / "snapshot.png").string()) ||
            !SavePngFile(AnnotatedSnapshot(findings), (folder / "annotated.png").string())) {
            error = "cannot write the pictures into " + folder.string();
            LogError("report: ", error);
            return std::nullopt;
        }
    }
    if (!WriteText(folder / "findings.txt", FindingsText(findings), error)) {
        return std::nullopt;
    }

    std::string report = "Tabrovo " + context.version + "\n";
    report += "Desktop: " + context.backend + "\n";
    report += "Desktop scale: " + std::to_string(findings.locate.zoom.desktopScale) + " %\n";
    report += "Browser window's class: " +
              (findings.locate.window.className.empty() ? std::string("(no window searched)")
                                                        : findings.locate.window.className) +
              "\n";
    report += "Pictures: " +
              std::string(snapshot.IsEmpty() ? "none (no window was read)"
                                             : "snapshot.png is the window as read, "
                                               "annotated.png the same with what was checked") +
              "\n";
    report +=
        "\nOptions (section [" + std::string(kOptionsSection) + "] of " + context.iniPath + "):\n";
    std::vector<std::string> keys;
    std::vector<std::string> values;
    if (CConfig(context.iniPath).ReadSection(kOptionsSection, keys, values) == 0) {
        report += "  (none set: the defaults hold)\n";
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        report += "  " + keys[i] + "=" + values[i] + "\n";
    }
    const std::vector<std::string> log = LastLogLines(context.logPath, kReportLogLines);
    report += "\nThe end of the log (" + context.logPath.string() + "), " +
              std::to_string(log.size()) + " lines:\n";
    for (const std::string& line : log) {
        report += line + "\n";
    }
    if (!WriteText(folder / "report.txt", report, error)) {
        return std::nullopt;
    }
    LogInfo("report written to ", folder.string());
    return folder;
}

} // namespace tabrovo
