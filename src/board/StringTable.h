#pragma once

#include <string>

namespace tabrovo {

// The program's numbered texts.
namespace StringId {
inline constexpr int kAboutItem = 101;
inline constexpr int kTrayTooltip = 107;
inline constexpr int kGameNotFound = 503;
inline constexpr int kPlaying = 504;
inline constexpr int kWaiting = 505;
inline constexpr int kMonitoringGame = 508;
inline constexpr int kMonitoringSpecial = 513;
inline constexpr int kNoPaletteDisplays = 517;
inline constexpr int kGamesFormat = 520;
inline constexpr int kTokensFormat = 521;
inline constexpr int kBestFormat = 522;
} // namespace StringId

// The text with this id; empty for an id the table does not have.
std::string LoadString(int id);

} // namespace tabrovo
