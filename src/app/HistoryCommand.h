#pragma once

#include "app/CommandLine.h"

namespace tabrovo {

// `tabrovo --history [--since YYYY-MM-DD] [--csv FILE]`: prints the summary of the history
// database in the user's data folder, writes its rounds as CSV when asked, and returns the
// exit status: 0 when done, 1 when the history or the CSV file could not be read or written.
// Opening the history brings an older file up to date, and sets a damaged one aside, as the
// program does at its start.
int RunHistoryCommand(const CommandLine& line);

} // namespace tabrovo
