/*
 * Looks up the program's numbered texts in a fixed table of ids and strings.
 */
#include "board/StringTable.h"

#include <map>

namespace tabrovo {

std::string LoadString(int id) {
    // The table is built once, at the first call; two ids share the same text.
    static const std::map<int, std::string> table = {
        {StringId::kAboutItem, "&About Tabrovo..."},
        {StringId::kTrayTooltip, "Tabrovo"},
        {StringId::kGameNotFound, "Game Not Found"},
        {StringId::kPlaying, "Playing"},
        {StringId::kWaiting, " Waiting"},
        {StringId::kMonitoringGame, "Monitoring game"},
        {StringId::kMonitoringSpecial, "Monitoring game"},
        {StringId::kNoPaletteDisplays, "256 color mode is not supported"},
        {StringId::kGamesFormat, "Games: %d"},
        {StringId::kTokensFormat, "Tokens: %d"},
        {StringId::kBestFormat, "Best: %d"},
    };
    const auto found = table.find(id);
    // An id not in the table gives an empty string, not an error.
    return found == table.end() ? std::string() : found->second;
}

} // namespace tabrovo
