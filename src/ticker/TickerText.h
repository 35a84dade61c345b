#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace tabrovo {

// One record of the news file.
struct TickerItem {
    // Local times (read as standard time), first and last moment the item is due.
    std::time_t start = 0;
    std::time_t end = 0;
    // One-second ticks from the ticker's start during which the item may be shown.
    int duration = 0;
    std::string tag;
    std::string text;
    // False when a date could not be read; such an item is never due.
    bool valid = true;
};

// Reads the news file's text (up to its first NUL byte) as five-line records. Lines are cut
// at runs of carriage returns and line feeds, so blank lines do not count; a trailing group
// of fewer than five lines is ignored. False at the first date line with neither a blank nor
// a '-' after its date; the records before it stay in `items`.
bool ParseTickerFile(const std::string& text, std::vector<TickerItem>& items);

// Reads one date line ("12/24/2019 6:00 PM", "1/5/2020-9:30") as local standard time; false
// when it has no separator. `valid` turns false when a number cannot be read.
bool ParseTickerDate(const std::string& line, std::time_t& out, bool& valid);

// Appends to `text` every item due at `now` and tick `counter` whose tag is one of `tags`
// exactly, in file order, separated by " ... ".
void ComposeText(const std::vector<TickerItem>& items, int counter,
                 const std::vector<std::string>& tags, std::time_t now, std::string& text);

// The marquee: given the line and how many of its leading characters fit the window, the
// text to draw now. A line that fits is drawn as it is; a longer one is drawn from the
// scroll position, followed by " ... " and its start when its end comes into view, and the
// position moves on by one character.
std::string ScrollText(const std::string& line, std::size_t fitting, std::size_t& scroll);

} // namespace tabrovo
