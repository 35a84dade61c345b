#pragma once

#include <cstdint>

namespace tabrovo {

// One card as read from the screen. Ranks 2..10 are number cards, 11..13 the faces, 14 the
// ace; 101 stands for the dealer's face-down hole card and 0 for "no card".
struct Card {
    std::int32_t rank = 0;
    std::int32_t suit = 0;

    friend bool operator==(const Card&, const Card&) = default;
};

namespace Rank {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kTen = 10;
inline constexpr std::int32_t kJack = 11;
inline constexpr std::int32_t kQueen = 12;
inline constexpr std::int32_t kKing = 13;
inline constexpr std::int32_t kAce = 14;
inline constexpr std::int32_t kFaceDown = 101;
} // namespace Rank

namespace Suit {
inline constexpr std::int32_t kUnknown = 0;
inline constexpr std::int32_t kDiamonds = 1;
inline constexpr std::int32_t kHearts = 2;
inline constexpr std::int32_t kSpades = 3;
inline constexpr std::int32_t kClubs = 4;
} // namespace Suit

// The value a card adds to a total and the dealer index of the strategy tables. Faces are
// worth ten and the ace eleven; any other rank (no card, face down) is returned unchanged,
// which puts a face-down dealer card outside every table on purpose.
constexpr int CardValue(std::int32_t rank) {
    if (rank >= 2 && rank <= 10) {
        return rank;
    }
    if (rank >= Rank::kJack && rank <= Rank::kKing) {
        return 10;
    }
    if (rank == Rank::kAce) {
        return 11;
    }
    return rank;
}
constexpr int CardValue(const Card& card) {
    return CardValue(card.rank);
}

// Hi-Lo tag: low cards count up, tens and aces count down. Cards that were not read as a
// rank (no card, face down) are not counted at all.
constexpr int HiLoTag(std::int32_t rank) {
    if (rank >= 2 && rank <= 6) {
        return 1;
    }
    if (rank >= 7 && rank <= 9) {
        return 0;
    }
    if (rank >= Rank::kTen && rank <= Rank::kAce) {
        return -1;
    }
    return 0;
}
constexpr int HiLoTag(const Card& card) {
    return HiLoTag(card.rank);
}

} // namespace tabrovo
