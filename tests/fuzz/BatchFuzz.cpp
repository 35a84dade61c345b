// The strategy tool's batch mode on arbitrary text: one answer line for every input line.

#include "StrategyTool.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::ostringstream out;
    tabrovo::tool::RunBatch(in, out);
    // std::getline sees a last line without a line feed as a line too.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') {
        ++lines;
    }
    const std::string answers = out.str();
    if (static_cast<std::size_t>(std::count(answers.begin(), answers.end(), '\n')) != lines) {
        std::abort();
    }
    return 0;
}
