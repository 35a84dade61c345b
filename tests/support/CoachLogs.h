#pragma once

// The coach's replay logs (tests/coach-fixtures): the practice table's own game played by a
// seeded policy, one JSON event a line. For test programs that define
// TABROVO_COACH_FIXTURE_DIR.

#include "TableTruth.h"
#include "coach/TableObservation.h"

#include <fstream>
#include <string>
#include <vector>

namespace tabrovo::test {

inline const char* const kCoachLogs[] = {"seed1.jsonl", "seed2.jsonl", "seed3.jsonl"};

inline std::vector<nlohmann::json> ReadCoachLog(const std::string& name) {
    std::ifstream file(std::string(TABROVO_COACH_FIXTURE_DIR) + "/" + name);
    std::vector<nlohmann::json> events;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty()) {
            events.push_back(nlohmann::json::parse(line));
        }
    }
    return events;
}

// The table a `table` event shows, as the board reads it.
inline TableObservation ObservationOf(const nlohmann::json& table) {
    TableObservation observation;
    observation.player = SuitedHand(table["player"]);
    observation.dealer = SuitedHand(table["dealer"]);
    // The page names the hand set aside after a split only while there is one.
    if (table.contains("aside")) {
        observation.aside = SuitedHand(table["aside"]);
    }
    observation.buttons = {Offers(table, "deal"), Offers(table, "hit"), Offers(table, "stand"),
                           Offers(table, "double"), Offers(table, "split")};
    observation.insuranceShown = table["insurance"].get<bool>();
    observation.chip = table["chip"].get<int>();
    return observation;
}

} // namespace tabrovo::test
