#include "TableTruth.h"

#include <algorithm>
#include <map>

namespace tabrovo::test {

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

bool Offers(const nlohmann::json& table, const char* button) {
    const auto& buttons = table["buttons"];
    return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

std::string CardNames(const nlohmann::json& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) {
            text += ' ';
        }
        text += name.get<std::string>();
    }
    return text;
}

std::string StrategyAdvice(const nlohmann::json& table) {
    if (!Offers(table, "hit") && Offers(table, "deal")) {
        return "deal";
    }
    return PlayControl(DecideOffered(Hand(table["player"]), Hand(table["dealer"]), 0, {},
                                     Offers(table, "split"), Offers(table, "double")));
}

} // namespace tabrovo::test
