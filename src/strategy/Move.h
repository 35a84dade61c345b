#pragma once

#include <cstdint>
#include <vector>

namespace tabrovo {

// One suggested action: where the board view draws its marker and where the game is
// clicked to carry it out (click coordinates of the game area).
struct Move {
    std::int32_t markerX = 0;
    std::int32_t markerY = 0;
    std::int32_t clickX = 0;
    std::int32_t clickY = 0;

    friend bool operator==(const Move&, const Move&) = default;
};

// The advice of one cycle, first move first. Two lists are equal when they hold the same
// moves in the same order, which std::vector's equality gives.
using MoveList = std::vector<Move>;

} // namespace tabrovo
