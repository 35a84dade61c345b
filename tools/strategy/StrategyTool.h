#pragma once

#include "strategy/CardSet.h"
#include "strategy/Strategy.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabrovo::tool {

// The largest hand the tool accepts; no blackjack hand can hold more cards without busting.
inline constexpr int kMaxHandCards = 11;

// One question to the decision: both hands, the running count and the options.
struct Query {
    CardSet player;
    CardSet dealer;
    int runningCount = 0;
    StrategyOptions options;
};

// Parsers fill `error` with a short reason when they fail.
std::optional<CardSet> ParseHand(std::string_view text, std::string& error);
std::optional<int> ParseCount(std::string_view text, std::string& error);
// A batch line "PLAYER|DEALER|COUNT|FLAGS"; FLAGS is "-" or letters from c, a and i.
std::optional<Query> ParseBatchLine(std::string_view line, std::string& error);

// "<play letter> <insurance 0|1> <count bet level 0..2>".
std::string Answer(const Query& query);

// The three tables as the decision resolves them for the given count and options.
std::string RenderChart(int runningCount, const StrategyOptions& options);

// Answers every line of `in` on `out`, one line each, malformed lines included.
void RunBatch(std::istream& in, std::ostream& out);

// The whole command line (without the program name). Returns the exit code: 0 on success,
// 2 on bad usage or bad input, with the reason on `err`.
int RunTool(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
            std::ostream& err);

} // namespace tabrovo::tool
