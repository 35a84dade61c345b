#pragma once

#include "strategy/CardSet.h"
#include "strategy/Strategy.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tabrovo::test {

// What the practice table's own log (and a recorded scene's truth) says of a table, read as
// the strategy takes it.

// A hand as the page names its cards ("10H", "AS", "??" face down). Suits do not matter to
// the strategy and are left as clubs.
CardSet Hand(const nlohmann::json& names);

// The page's control that makes the play ("hit", "stand", "double", "split").
const char* PlayControl(Play play);

// Whether the table the page logged shows this button.
bool Offers(const nlohmann::json& table, const char* button);

// The cards as the program names them in its log and its diagnosis ("9H 10S ??").
std::string CardNames(const nlohmann::json& names);

// The play the strategy makes at this table without a count, among the buttons it offers
// ("deal" where Deal is the only one).
std::string StrategyAdvice(const nlohmann::json& table);

} // namespace tabrovo::test
