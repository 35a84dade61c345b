#include "history/HistoryRecords.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace tabrovo {

namespace {

template <typename Value, std::size_t Size>
std::optional<Value> FromName(const std::array<std::pair<Value, std::string_view>, Size>& names,
                              std::string_view name) {
    for (const auto& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

template <typename Value, std::size_t Size>
std::string_view NameOf(const std::array<std::pair<Value, std::string_view>, Size>& names,
                        Value value) {
    for (const auto& [known, text] : names) {
        if (known == value) {
            return text;
        }
    }
    return "?";
}

constexpr std::array<std::pair<Actor, std::string_view>, 2> kActorNames{{
    {Actor::Auto, "auto"},
    {Actor::User, "user"},
}};
constexpr std::array<std::pair<Outcome, std::string_view>, 7> kOutcomeNames{{
    {Outcome::Unknown, "unknown"},
    {Outcome::Win, "win"},
    {Outcome::Blackjack, "blackjack"},
    {Outcome::Push, "push"},
    {Outcome::Loss, "loss"},
    {Outcome::Bust, "bust"},
    {Outcome::Mixed, "mixed"},
}};
constexpr std::array<std::pair<std::int32_t, char>, 4> kSuitLetters{{
    {Suit::kDiamonds, 'd'},
    {Suit::kHearts, 'h'},
    {Suit::kSpades, 's'},
    {Suit::kClubs, 'c'},
}};

std::string CardText(const Card& card) {
    std::string text;
    if (card.rank == Rank::kFaceDown) {
        return "?";
    }
    if (card.rank >= 2 && card.rank <= Rank::kTen) {
        text = std::to_string(card.rank);
    } else if (card.rank == Rank::kJack) {
        text = "J";
    } else if (card.rank == Rank::kQueen) {
        text = "Q";
    } else if (card.rank == Rank::kKing) {
        text = "K";
    } else if (card.rank == Rank::kAce) {
        text = "A";
    } else {
        return "";
    }
    for (const auto& [suit, letter] : kSuitLetters) {
        if (suit == card.suit) {
            text += letter;
        }
    }
    return text;
}

std::optional<Card> ParseCard(std::string_view text) {
    if (text == "?") {
        return Card{Rank::kFaceDown, Suit::kUnknown};
    }
    Card card;
    if (!text.empty()) {
        for (const auto& [suit, letter] : kSuitLetters) {
            if (text.back() == letter) {
                card.suit = suit;
                text.remove_suffix(1);
                break;
            }
        }
    }
    if (text == "J") {
        card.rank = Rank::kJack;
    } else if (text == "Q") {
        card.rank = Rank::kQueen;
    } else if (text == "K") {
        card.rank = Rank::kKing;
    } else if (text == "A") {
        card.rank = Rank::kAce;
    } else if (text.size() == 1 && text[0] >= '2' && text[0] <= '9') {
        card.rank = text[0] - '0';
    } else if (text == "10") {
        card.rank = Rank::kTen;
    } else {
        return std::nullopt;
    }
    return card;
}

// The pieces of `text` between separators, empty pieces left out.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        const std::string_view piece = text.substr(0, at);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (at == std::string_view::npos) {
            break;
        }
        text.remove_prefix(at + separator.size());
    }
    return pieces;
}

} // namespace

std::string_view ActorName(Actor actor) {
    return NameOf(kActorNames, actor);
}
std::optional<Actor> ActorFromName(std::string_view name) {
    return FromName(kActorNames, name);
}
std::string_view OutcomeName(Outcome outcome) {
    return NameOf(kOutcomeNames, outcome);
}
std::optional<Outcome> OutcomeFromName(std::string_view name) {
    return FromName(kOutcomeNames, name);
}

std::string CardsText(const std::vector<Card>& cards) {
    std::string text;
    for (const Card& card : cards) {
        const std::string one = CardText(card);
        if (one.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += one;
    }
    return text;
}

std::vector<Card> ParseCards(std::string_view text) {
    std::vector<Card> cards;
    for (const std::string_view piece : Split(text, " ")) {
        if (const auto card = ParseCard(piece)) {
            cards.push_back(*card);
        }
    }
    return cards;
}

std::string HandsText(const std::vector<std::vector<Card>>& hands) {
    std::string text;
    for (std::size_t i = 0; i < hands.size(); ++i) {
        if (i > 0) {
            text += " | ";
        }
        text += CardsText(hands[i]);
    }
    return text;
}

std::vector<std::vector<Card>> ParseHands(std::string_view text) {
    std::vector<std::vector<Card>> hands;
    for (const std::string_view piece : Split(text, "|")) {
        hands.push_back(ParseCards(piece));
    }
    return hands;
}

std::string ActionsText(const std::vector<Play>& actions) {
    std::string text;
    for (const Play action : actions) {
        if (!text.empty()) {
            text += ',';
        }
        text += PlayName(action);
    }
    return text;
}

std::vector<Play> ParseActions(std::string_view text) {
    std::vector<Play> actions;
    for (const std::string_view piece : Split(text, ",")) {
        if (const auto action = PlayFromName(piece)) {
            actions.push_back(*action);
        }
    }
    return actions;
}

std::int64_t ToMilliseconds(HistoryTime time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

HistoryTime FromMilliseconds(std::int64_t milliseconds) {
    return HistoryTime(
        std::chrono::duration_cast<HistoryTime::duration>(std::chrono::milliseconds(milliseconds)));
}

std::string IsoTime(HistoryTime time) {
    const std::int64_t milliseconds = ToMilliseconds(time);
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t fraction = milliseconds % 1000;
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(fraction));
    return std::string(text, length) + millis;
}

} // namespace tabrovo
