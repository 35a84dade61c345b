/*
 * Test helpers that let coach tests write hands and buttons as words. Cards and Names convert
 * between space-separated card names and a CardSet. Table builds a TableObservation from those
 * names and a list of button words. Line flattens an InferredAction into "plays certainty on
 * cards", the form the tests compare.
 */
#pragma once

#include "coach/ActionInference.h"
#include "coach/TableObservation.h"

#include <sstream>
#include <string>
#include <vector>

namespace tabrovo::test {

// Cards from their names, left first: "10 6", "A ??" ("??" is the face-down hole card).
inline CardSet Cards(const std::string& names) {
    // Cards are added left to right, all as spades, since Names never prints a suit.
    CardSet cards;
    std::istringstream words(names);
    std::string name;
    while (words >> name) {
        int rank = 0;
        if (name == "??") {
            rank = Rank::kFaceDown;
        } else if (name == "J") {
            rank = Rank::kJack;
        } else if (name == "Q") {
            rank = Rank::kQueen;
        } else if (name == "K") {
            rank = Rank::kKing;
        } else if (name == "A") {
            rank = Rank::kAce;
        } else {
            // Any other word must be a number ("10" gives rank 10); std::stoi throws for a word
            // that is not one.
            rank = std::stoi(name);
        }
        cards.Add(Card{rank, Suit::kSpades});
    }
    return cards;
}

inline std::string Names(const CardSet& cards) {
    std::string text;
    for (const Card& card : cards) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (card.rank) {
        case Rank::kJack:
            text += 'J';
            break;
        case Rank::kQueen:
            text += 'Q';
            break;
        case Rank::kKing:
            text += 'K';
            break;
        case Rank::kAce:
            text += 'A';
            break;
        case Rank::kFaceDown:
            text += "??";
            break;
        default:
            text += std::to_string(card.rank);
        }
    }
    return text;
}

// A reading: the hand in play, the dealer's cards, the buttons by their names ("hit stand
// double split deal", and "insurance" for the insurance offer over the table), and after a
// split the hand set aside.
inline TableObservation Table(const std::string& player, const std::string& dealer,
                              const std::string& buttons, const std::string& aside = "") {
    TableObservation table;
    table.player = Cards(player);
    table.dealer = Cards(dealer);
    table.aside = Cards(aside);
    // The chip value is fixed at 10 for every reading; the coach tests do not vary it.
    table.chip = 10;
    std::istringstream words(buttons);
    std::string word;
    // Unknown button words are skipped without error.
    while (words >> word) {
        if (word == "deal") {
            table.buttons.deal = true;
        } else if (word == "hit") {
            table.buttons.hit = true;
        } else if (word == "stand") {
            table.buttons.stand = true;
        } else if (word == "double") {
            table.buttons.doubleDown = true;
        } else if (word == "split") {
            table.buttons.split = true;
        } else if (word == "insurance") {
            table.insuranceShown = true;
        }
    }
    return table;
}

// Uncertain, or any value outside the switch, yields "uncertain".
inline const char* CertaintyName(Certainty certainty) {
    switch (certainty) {
    case Certainty::Certain:
        return "certain";
    case Certainty::Probable:
        return "probable";
    case Certainty::Uncertain:
        break;
    }
    return "uncertain";
}

// An inferred action in one line: "hit certain on 10 2", "hit|double uncertain on 5 6".
inline std::string Line(const InferredAction& action) {
    std::string text;
    for (const Play candidate : action.candidates) {
        if (!text.empty()) {
            text += '|';
        }
        text += PlayWords(candidate);
    }
    // With no candidates, the action itself is used, or "unknown" if there is none. An action with
    // no cards then ends in "on " with nothing after, as in "unknown uncertain on ".
    if (text.empty()) {
        text = action.action ? PlayWords(*action.action) : "unknown";
    }
    text += ' ';
    text += CertaintyName(action.certainty);
    text += " on ";
    text += Names(action.player);
    return text;
}

} // namespace tabrovo::test
