#include "E2eJudge.h"

#include <map>

namespace tabrovo::e2e {

namespace {

const char* PlayControl(Play play) {
    switch (play) {
    case Play::Hit:
        return "hit";
    case Play::Stand:
        return "stand";
    case Play::DoubleDown:
        return "double";
    case Play::Split:
        return "split";
    default:
        return "";
    }
}

} // namespace

CardSet Hand(const nlohmann::json& names) {
    static const std::map<std::string, int> ranks = {
        {"2", 2}, {"3", 3},   {"4", 4},  {"5", 5},  {"6", 6},  {"7", 7}, {"8", 8},
        {"9", 9}, {"10", 10}, {"J", 11}, {"Q", 12}, {"K", 13}, {"A", 14}};
    CardSet hand;
    for (const auto& name : names) {
        const std::string text = name.get<std::string>();
        if (text == "??") {
            hand.Add(Card{Rank::kFaceDown, Suit::kUnknown});
        } else {
            hand.Add(Card{ranks.at(text.substr(0, text.size() - 1)), Suit::kClubs});
        }
    }
    return hand;
}

PlayJudgement JudgePlays(const std::vector<nlohmann::json>& events) {
    PlayJudgement judgement;
    nlohmann::json table;
    for (const auto& event : events) {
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
        if (control != "hit" && control != "stand" && control != "double" && control != "split") {
            continue;
        }
        ++judgement.plays;
        const Play play =
            Decide(Hand(table["player"]), Hand(table["dealer"]), 0, StrategyOptions{});
        if (control != PlayControl(play)) {
            judgement.wrong.push_back(control + " on " + table.dump());
        }
    }
    return judgement;
}

} // namespace tabrovo::e2e
