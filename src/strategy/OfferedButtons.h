#pragma once

namespace tabrovo {

// The buttons a table offers the player: what the reader finds on it, what the coach infers
// presses from, and what the advice may press.
struct OfferedButtons {
    bool deal = false;
    bool hit = false;
    bool stand = false;
    bool doubleDown = false;
    bool split = false;

    friend bool operator==(const OfferedButtons&, const OfferedButtons&) = default;
};

} // namespace tabrovo
