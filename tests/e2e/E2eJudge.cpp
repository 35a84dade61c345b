#include "E2eJudge.h"

#include "strategy/CardCount.h"

#include <algorithm>
#include <map>

namespace tabrovo::e2e {

PlayJudgement JudgePlays(const std::vector<nlohmann::json>& events, std::size_t endEvent) {
    PlayJudgement judgement;
    nlohmann::json table;
    bool splitThisRound = false;
    for (std::size_t i = 0; i < events.size() && i < endEvent; ++i) {
        const auto& event = events[i];
        if (event["ev"] == "table") {
            table = event;
            continue;
        }
        if (event["ev"] != "press") {
            continue;
        }
        if (event["control"].is_null()) {
            ++judgement.pressesOutside;
            continue;
        }
        const std::string control = event["control"].get<std::string>();
        if (control == "deal") {
            splitThisRound = false;
        }
        if (control != "hit" && control != "stand" && control != "double" && control != "split") {
            continue;
        }
        ++judgement.plays;
        // A play whose button is not offered is made by the totals: a pair as any hand (one
        // split a round, and none without the tokens for it), a double as a hit.
        const Play play =
            DecideOffered(Hand(table["player"]), Hand(table["dealer"]), 0, {},
                          Offers(table, "split") && !splitThisRound, Offers(table, "double"));
        splitThisRound = splitThisRound || control == "split";
        if (control != PlayControl(play)) {
            judgement.wrong.push_back(control + " on " + table.dump());
        }
    }
    return judgement;
}

namespace {

// A table the board answered with a press on a special screen (taking insurance, the
// shuffle's OK, Auto Deal) was not read: the board handles such a screen instead of reading
// the table under it, so the table's cards do not count there.
bool AnsweredAsSpecialScreen(const std::vector<nlohmann::json>& events, std::size_t table) {
    for (std::size_t i = table + 1; i < events.size(); ++i) {
        if (events[i]["ev"] == "table") {
            return false;
        }
        if (events[i]["ev"] == "press") {
            const auto& control = events[i]["control"];
            return control == "insurance" || control == "ok" || control == "autodeal";
        }
    }
    return false;
}

} // namespace

std::string TableKey(const nlohmann::json& table) {
    const auto joined = [](const nlohmann::json& cards) {
        std::string text;
        for (const auto& card : cards) {
            if (!text.empty()) {
                text += ' ';
            }
            text += card.get<std::string>();
        }
        return text;
    };
    // The hand set aside after a split, as the program's log names it, only while there is one.
    const std::string aside = table.contains("aside") && !table["aside"].empty()
                                  ? " aside [" + joined(table["aside"]) + "]"
                                  : "";
    return "dealer [" + joined(table["dealer"]) + "] player [" + joined(table["player"]) + "]" +
           aside;
}

std::set<std::string> TablesReadInLog(const std::vector<std::string>& log) {
    std::set<std::string> tables;
    const std::string prefix = "table read: ";
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        // The cards end where the count begins.
        const std::size_t end = line.find(" count ", prefix.size());
        if (end != std::string::npos) {
            tables.insert(line.substr(prefix.size(), end - prefix.size()));
        }
    }
    return tables;
}

BetJudgement JudgeCountedBets(const std::vector<nlohmann::json>& events, std::size_t firstEvent,
                              const std::set<std::string>* read) {
    BetJudgement judgement;
    CardCount count;
    nlohmann::json table;
    bool autoDealOff = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        if (event["ev"] == "table") {
            table = event;
            if (AnsweredAsSpecialScreen(events, i) ||
                (read != nullptr && read->count(TableKey(event)) == 0)) {
                continue;
            }
            // Every card on the table counts, a hand set aside after a split too.
            CardSet seen = Hand(event["player"]);
            if (event.contains("aside")) {
                seen.AddAll(Hand(event["aside"]));
            }
            count.RecordReading(seen, Hand(event["dealer"]),
                                Offers(event, "deal") ? DealButton::Visible : DealButton::Hidden);
        } else if (event["ev"] == "press" && event["control"].is_string()) {
            const std::string control = event["control"].get<std::string>();
            if (control == "autodeal") {
                autoDealOff = true;
            } else if (control == "deal" && i >= firstEvent) {
                if (judgement.deals == 0) {
                    judgement.autoDealOffFirst = autoDealOff;
                }
                ++judgement.deals;
                static const int chips[] = {10, 25, 50};
                const int wanted = chips[CountBetLevel(count.RunningCount())];
                if (table["chip"].get<int>() != wanted) {
                    judgement.wrong.push_back("chip " + std::to_string(table["chip"].get<int>()) +
                                              " at running count " +
                                              std::to_string(count.RunningCount()));
                }
            } else if (control == "score-continue") {
                count.ResetCount();
            }
        }
    }
    return judgement;
}

} // namespace tabrovo::e2e
