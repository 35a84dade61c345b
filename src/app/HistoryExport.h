#pragma once

#include "history/HistoryRecords.h"

#include <QString>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace tabrovo {

// The rounds of a history export: how many were written, none when the database or the file
// failed, and the line that tells the user either way.
struct RoundsExport {
    std::optional<std::size_t> rounds;
    QString message;
};

// Writes the rounds played since `since` from `database` to `file` as CSV. A failure is logged
// with its reason and told in the message.
RoundsExport ExportRoundsCsv(const std::filesystem::path& database, HistoryTime since,
                             const std::filesystem::path& file);

} // namespace tabrovo
