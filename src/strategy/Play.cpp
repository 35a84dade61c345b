#include "strategy/Play.h"

#include <array>

namespace tabrovo {
namespace {

struct PlayNames {
    Play play;
    std::string_view name;
    std::string_view words;
    std::string_view label;
};

constexpr std::array<PlayNames, 7> kPlayNames{{
    {Play::Hit, "hit", "hit", "Hit"},
    {Play::Stand, "stand", "stand", "Stand"},
    {Play::DoubleDown, "double", "double", "Double"},
    {Play::Split, "split", "split", "Split"},
    {Play::InsuranceTaken, "insurance", "insurance taken", "Insure"},
    {Play::InsuranceDeclined, "no-insurance", "insurance declined", "No insurance"},
    {Play::FromHardTable, "hard-table", "play by the hard table", "the hard table's play"},
}};

const PlayNames& NamesOf(Play play) {
    for (const PlayNames& names : kPlayNames) {
        if (names.play == play) {
            return names;
        }
    }
    return kPlayNames.front();
}

} // namespace

std::optional<Play> PlayFromLetter(char letter) {
    switch (letter) {
    case 'H':
        return Play::Hit;
    case 'S':
        return Play::Stand;
    case 'D':
        return Play::DoubleDown;
    case 'P':
        return Play::Split;
    case 'X':
        return Play::FromHardTable;
    default:
        return std::nullopt;
    }
}

std::string_view PlayName(Play play) {
    return NamesOf(play).name;
}

std::optional<Play> PlayFromName(std::string_view name) {
    for (const PlayNames& names : kPlayNames) {
        if (names.name == name && names.play != Play::FromHardTable) {
            return names.play;
        }
    }
    return std::nullopt;
}

std::string_view PlayWords(Play play) {
    return NamesOf(play).words;
}

std::string_view PlayLabel(Play play) {
    return NamesOf(play).label;
}

} // namespace tabrovo
