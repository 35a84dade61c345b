#include "app/HistoryExport.h"

#include "base/Log.h"
#include "history/HistoryQueries.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace tabrovo {

RoundsExport ExportRoundsCsv(const std::filesystem::path& database, HistoryTime since,
                             const std::filesystem::path& file) {
    const QString shownFile = QString::fromStdString(file.string());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        const std::string reason = std::strerror(errno);
        LogWarning("history window: cannot write ", file.string(), ": ", reason);
        return {std::nullopt, QStringLiteral("Could not write %1: %2")
                                  .arg(shownFile, QString::fromStdString(reason))};
    }
    try {
        const HistoryQueries queries(database);
        const std::size_t rounds = queries.ExportRoundsCsv(out, since);
        out.close();
        if (!out) {
            const std::string reason = std::strerror(errno);
            LogWarning("history window: writing ", file.string(), " failed: ", reason);
            return {std::nullopt, QStringLiteral("Writing %1 failed: %2")
                                      .arg(shownFile, QString::fromStdString(reason))};
        }
        LogInfo("history window: ", rounds, " rounds exported to ", file.string());
        return {rounds, QStringLiteral("%1 rounds written to %2").arg(rounds).arg(shownFile)};
    } catch (const std::exception& failure) {
        LogWarning("history window: cannot export ", database.string(), ": ", failure.what());
        return {std::nullopt,
                QStringLiteral("The history cannot be exported: %1").arg(failure.what())};
    }
}

} // namespace tabrovo
