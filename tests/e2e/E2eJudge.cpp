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

// A table the board answered with a press on a special screen (the shuffle's OK, Auto Deal)
// was not read: the board handles such a screen instead of reading the table under it, so the
// table's cards do not count there. The table under an insurance offer is read all the same.
bool AnsweredAsSpecialScreen(const std::vector<nlohmann::json>& events, std::size_t table) {
    for (std::size_t i = table + 1; i < events.size(); ++i) {
        if (events[i]["ev"] == "table") {
            return false;
        }
        if (events[i]["ev"] == "press") {
            const auto& control = events[i]["control"];
            return control == "ok" || control == "autodeal";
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

namespace {

// Hi-Lo of the cards the page names: 2 to 6 count +1, 7 to 9 nothing, tens and aces -1; a card
// face down is not seen.
int HiLoOf(const nlohmann::json& cards) {
    int sum = 0;
    for (const Card& card : Hand(cards)) {
        if (card.rank == Rank::kFaceDown) {
            continue;
        }
        const int value = CardValue(card);
        sum += value <= 6 ? 1 : value >= 10 ? -1 : 0;
    }
    return sum;
}

// Every card a table shows.
int HiLoShown(const nlohmann::json& table) {
    return HiLoOf(table["dealer"]) + HiLoOf(table["player"]) +
           (table.contains("aside") ? HiLoOf(table["aside"]) : 0);
}

// Walks the page's log game by game: `finished(table, count)` for each round's finished table,
// with the game's count including it. Returns the count where the log stands, the cards of a
// round in play that show included.
template <typename OnFinished>
int WalkGameCounts(const std::vector<nlohmann::json>& events, OnFinished finished) {
    int game = 0;
    int open = 0;
    // The finished round last seen: the table stays while the next bet is chosen.
    std::string last;
    for (const auto& event : events) {
        if (event["ev"] == "shuffle" && event.value("reason", "") == "game") {
            game = 0;
            open = 0;
            last.clear();
        } else if (event["ev"] == "table" && !event["player"].empty()) {
            if (!Offers(event, "deal")) {
                open = HiLoShown(event);
                continue;
            }
            open = 0;
            const std::string key = TableKey(event);
            if (key != last) {
                last = key;
                game += HiLoShown(event);
                finished(key, game);
            }
        }
    }
    return game + open;
}

} // namespace

int PageRunningCount(const std::vector<nlohmann::json>& events) {
    return WalkGameCounts(events, [](const std::string&, int) {});
}

CountJudgement JudgeRunningCounts(const std::vector<nlohmann::json>& events,
                                  const std::vector<std::string>& log) {
    // The page's count at the end of each round, by the round's table.
    std::map<std::string, int> expected;
    WalkGameCounts(events, [&](const std::string& key, int count) { expected[key] = count; });
    CountJudgement judgement;
    const std::string prefix = "table read: ";
    for (const std::string& line : log) {
        const std::size_t end = line.find(" count ");
        if (line.rfind(prefix, 0) != 0 || end == std::string::npos ||
            line.find(" advice deal") == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(prefix.size(), end - prefix.size());
        const auto page = expected.find(key);
        if (page == expected.end()) {
            judgement.wrong.push_back("no finished round of the page is " + key);
            continue;
        }
        ++judgement.rounds;
        const int logged = std::stoi(line.substr(end + 7));
        if (logged != page->second) {
            judgement.wrong.push_back(key + ": count " + std::to_string(logged) + ", the page's " +
                                      std::to_string(page->second));
        }
    }
    return judgement;
}

} // namespace tabrovo::e2e
