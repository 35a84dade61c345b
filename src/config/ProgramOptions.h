#pragma once

#include "config/CConfig.h"

#include <cstdint>
#include <string>

namespace tabrovo {

// The user's choices, kept in section "OPTIONS" of the settings file, each under a key
// named exactly as its field. Three names do not say what they hold; they are part of the
// file format: nPredict is the side bet, bMeldImmediately the bet value, bSaveGoldCards the
// "Bet Value:" / "Bet Max" choice.
struct ProgramOptions {
    // 0 Pair Square, 1 Royal Match, 2 Super Sevens, 3 No Thanks, 4 Random.
    std::int32_t nPredict = 0;
    // 0 Current, 1 = 10, 2 = 25, 3 = 50, 4 = 100, 5 = 250, 6 Random.
    std::int32_t bMeldImmediately = 0;
    std::int32_t CardCount = 0;
    // 0 "Bet Value:", 1 "Bet Max".
    std::int32_t bSaveGoldCards = 0;
    std::int32_t AlwaysOnTop = 1;
    std::int32_t AlwaysHint = 1;
    std::int32_t MinimizeToTray = 0;
    std::int32_t AlwaysPlayAgain = 1;
    // 0 never stop, 1, 2, 4, 8, 16 or 24 hours.
    std::int32_t PlayTime = 0;
    std::int32_t PlaySoundStartup2 = 0;
    std::string SoundFile = "Ferrinel.wav";
    // Milliseconds; larger is slower.
    std::int32_t PlaySpeed = 1000;
    std::int32_t SplitAAOnly = 0;
    std::int32_t BuyInsurance = 0;
    // The coach's words on the user's own plays in the status line.
    std::int32_t CoachWords = 1;

    void LoadOptions(const CConfig& config);
    // Writes every field, in the file format's fixed order.
    void SaveOptions(CConfig& config) const;

    friend bool operator==(const ProgramOptions&, const ProgramOptions&) = default;
};

inline constexpr const char* kOptionsSection = "OPTIONS";

// Milliseconds per step of the speed slider; only ever read, and a value of zero or less
// (which would make every speed zero) counts as the default 500.
int ReadPlaySpeedMin(const CConfig& config);

} // namespace tabrovo
