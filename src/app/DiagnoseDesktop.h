#pragma once

#include "app/CommandLine.h"

#include <filesystem>
#include <string>

namespace tabrovo {

// `tabrovo --diagnose`: one reading of the desktop the session (or --platform) names, or of
// the --image screenshot, with no window; prints the findings and returns the exit status.
// The log is already open at `logPath`.
int RunDiagnoseCommand(const CommandLine& line, const std::string& version,
                       const std::filesystem::path& logPath);

} // namespace tabrovo
