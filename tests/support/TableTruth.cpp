#include "TableTruth.h"

#include <algorithm>
#include <optional>

namespace tabrovo::test {

namespace {

constexpr const char* kRankNames[] = {"",  "",  "2",  "3", "4", "5", "6", "7",
                                      "8", "9", "10", "J", "Q", "K", "A"};
constexpr const char kSuitLetters[] = {'?', 'D', 'H', 'S', 'C'};

Card PageCard(const std::string& text) {
    if (text == "??") {
        return Card{Rank::kFaceDown, Suit::kUnknown};
    }
    const std::string rank = text.substr(0, text.size() - 1);
    Card card;
    for (int r = 2; r <= Rank::kAce; ++r) {
        card.rank = rank == kRankNames[r] ? r : card.rank;
    }
    for (int s = 1; s <= Suit::kClubs; ++s) {
        card.suit = text.back() == kSuitLetters[s] ? s : card.suit;
    }
    return card;
}

bool Extends(const std::vector<std::string>& hand, const nlohmann::json& now) {
    if (now.size() < hand.size()) {
        return false;
    }
    for (std::size_t i = 0; i < hand.size(); ++i) {
        if (now[i].get<std::string>() != hand[i]) {
            return false;
        }
    }
    return true;
}

int BestTotal(const std::vector<std::string>& names) {
    CardSet hand;
    for (const std::string& name : names) {
        hand.Add(PageCard(name));
    }
    const int soft = SoftTotal(hand);
    return soft <= 21 ? soft : HardTotal(hand);
}

} // namespace

bool Blackjack(const std::vector<std::string>& names) {
    return names.size() == 2 && BestTotal(names) == 21;
}

CardSet Hand(const nlohmann::json& names) {
    CardSet hand;
    for (const auto& name : names) {
        Card card = PageCard(name.get<std::string>());
        card.suit = card.rank == Rank::kFaceDown ? Suit::kUnknown : Suit::kClubs;
        hand.Add(card);
    }
    return hand;
}

CardSet SuitedHand(const nlohmann::json& names) {
    CardSet hand;
    for (const auto& name : names) {
        hand.Add(PageCard(name.get<std::string>()));
    }
    return hand;
}

std::string PageName(const Card& card) {
    if (card.rank == Rank::kFaceDown) {
        return "??";
    }
    if (card.rank < 2 || card.rank > Rank::kAce || card.suit < 0 || card.suit > Suit::kClubs) {
        return "?";
    }
    return std::string(kRankNames[card.rank]) + kSuitLetters[card.suit];
}

std::vector<PageRound> PageRounds(const std::vector<nlohmann::json>& events) {
    std::vector<PageRound> rounds;
    std::optional<PageRound> round;
    bool dealPressed = false;
    bool split = false;
    bool offerOpen = false;
    // The play that answered the insurance offer, by its place in the round's actions.
    std::optional<std::size_t> answer;
    nlohmann::json last;
    // The second hand of a split, set aside while the first is in play.
    std::vector<std::string> waiting;
    const auto names = [](const nlohmann::json& cards) {
        std::vector<std::string> all;
        for (const auto& name : cards) {
            all.push_back(name.get<std::string>());
        }
        return all;
    };
    const auto close = [&](std::size_t end) {
        if (round && split && round->hands.size() == 1 && !waiting.empty()) {
            // Split aces end the turn before the second hand takes the table.
            round->hands.push_back(waiting);
        }
        if (round && !round->results.empty()) {
            const bool blackjack = Blackjack(round->dealer) ||
                                   (round->hands.size() == 1 && Blackjack(round->hands[0]));
            if (answer && blackjack) {
                round->actions.erase(round->actions.begin() + static_cast<std::ptrdiff_t>(*answer));
            }
            round->endEvent = end;
            rounds.push_back(std::move(*round));
        }
        round.reset();
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        const std::string kind = event.value("ev", "");
        if (kind == "table") {
            const auto& player = event["player"];
            const bool dealt = !player.empty();
            const bool wasEmpty = last.is_null() || last["player"].empty();
            if (dealt && (wasEmpty || dealPressed)) {
                dealPressed = false;
                close(i);
                round.emplace();
                round->firstEvent = i;
                round->bet = event["chip"].get<int>();
                split = false;
                waiting.clear();
                offerOpen = false;
                answer.reset();
            }
            if (round && dealt) {
                const std::vector<std::string> shown = names(player);
                if (round->hands.empty() || Extends(round->hands.back(), player)) {
                    if (round->hands.empty()) {
                        round->hands.emplace_back();
                    }
                    round->hands.back() = shown;
                } else if (!split) {
                    split = true;
                    round->hands.back() = shown;
                } else if (round->hands.size() == 1) {
                    round->hands.push_back(shown);
                }
                // The hand set aside: the second while the first is in play, then the first
                // with every card it took.
                if (event.contains("aside")) {
                    (round->hands.size() == 1 ? waiting : round->hands.front()) =
                        names(event["aside"]);
                }
                if (!event["dealer"].empty()) {
                    round->dealer.clear();
                    for (const auto& name : event["dealer"]) {
                        round->dealer.push_back(name.get<std::string>());
                    }
                }
            }
            offerOpen = offerOpen || event.value("insurance", false);
            last = event;
            continue;
        }
        // A press off every control logs no control (null).
        const std::string control = event.contains("control") && event["control"].is_string()
                                        ? event["control"].get<std::string>()
                                        : "";
        if (kind == "press" && control == "deal" && !last.is_null() && Offers(last, "deal")) {
            // A deal at full speed shows no empty table between the rounds.
            dealPressed = true;
            continue;
        }
        if (!round) {
            continue;
        }
        if (kind == "round") {
            round->results.push_back(event["result"].get<std::string>());
            continue;
        }
        if (kind != "press" || !round->results.empty()) {
            continue;
        }
        if (control == "insurance" && !last.is_null() && last.value("insurance", false)) {
            round->actions.push_back("insurance");
            continue;
        }
        if (control != "hit" && control != "stand" && control != "double" && control != "split") {
            continue;
        }
        if (!last.is_null() && !Offers(last, control.c_str())) {
            continue;
        }
        if (offerOpen && !answer) {
            if (round->actions.empty() || round->actions.back() != "insurance") {
                round->actions.push_back("no-insurance");
            }
            answer = round->actions.size();
        }
        round->actions.push_back(control);
    }
    close(events.size());
    return rounds;
}

bool LookAlike(const std::string& kept, const std::string& truth, const PageRound& round) {
    const auto pair = [&](const char* a, const char* b) {
        return (kept == a && truth == b) || (kept == b && truth == a);
    };
    const bool handEndedAt21OrOver =
        std::any_of(round.hands.begin(), round.hands.end(),
                    [](const auto& hand) { return BestTotal(hand) >= 21; });
    const bool blackjack =
        Blackjack(round.dealer) || (round.hands.size() == 1 && Blackjack(round.hands[0]));
    return (pair("hit", "double") && handEndedAt21OrOver) ||
           (pair("insurance", "no-insurance") && blackjack);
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
