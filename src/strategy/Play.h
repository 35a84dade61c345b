#pragma once

#include <optional>
#include <string_view>

namespace tabrovo {

// A play at the table: what the strategy tables advise for a hand, what the user or the
// program did, and what the history stores. The order is the order in which the coach lists
// plays that the readings cannot tell apart.
enum class Play {
    Hit,
    Stand,
    DoubleDown,
    Split,
    InsuranceTaken,
    InsuranceDeclined,
    // Only in the count tables ("play as the hard table says"); it never leaves the decision.
    FromHardTable,
};

// The tables' letter of a hand's play (H, S, D, P, X); '?' for the insurance answers, which no
// table holds.
constexpr char PlayLetter(Play play) {
    switch (play) {
    case Play::Hit:
        return 'H';
    case Play::Stand:
        return 'S';
    case Play::DoubleDown:
        return 'D';
    case Play::Split:
        return 'P';
    case Play::FromHardTable:
        return 'X';
    case Play::InsuranceTaken:
    case Play::InsuranceDeclined:
        break;
    }
    return '?';
}
// A table's letter: H, S, D, P or X.
std::optional<Play> PlayFromLetter(char letter);

constexpr bool IsInsurance(Play play) {
    return play == Play::InsuranceTaken || play == Play::InsuranceDeclined;
}

// The play's name as the history stores it ("hit", "double", "no-insurance"); stored files
// rely on these.
std::string_view PlayName(Play play);
std::optional<Play> PlayFromName(std::string_view name);
// The play in a sentence of the log or the coach ("double", "insurance declined").
std::string_view PlayWords(Play play);
// The play as a button or a short line names it ("Double", "Insure").
std::string_view PlayLabel(Play play);

} // namespace tabrovo
