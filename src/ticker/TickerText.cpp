/*
 * Turns a downloaded ticker file into the scrolling line. SplitLines drops empty lines, and
 * ParseTickerFile reads five lines per item: start, end, duration, tag and text. ParseTickerDate
 * reads each date with ReadInt and Bounded. ComposeText joins the items that are due now with "
 * ... ", and ScrollText shows the line from a moving offset, wrapping the start back on at the
 * end.
 */
#include "ticker/TickerText.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace tabrovo {

namespace {

constexpr const char* kSeparator = " ... ";

// A decimal integer as the C library's atoi reads it: leading blanks, a sign, digits up to
// the first other character; no digits give 0. `digits` tells whether there were any.
// Saturates instead of overflowing.
int ReadInt(const std::string& text, std::size_t& at, bool& digits) {
    // For example, "  -12x" skips the blanks, reads 12, stops at 'x' and returns -12. Eleven nines
    // saturate at INT_MAX, or -INT_MAX with a minus sign.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    digits = false;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
        digits = true;
        ++at;
    }
    return static_cast<int>(negative ? -value : value);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // Only text before the first NUL is used; with no NUL, find gives npos and the minimum is the
    // size.
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t at = 0;
    while (at < end) {
        // CR and LF each end a line, and empty pieces are skipped, so "a\r\n\r\nb" gives "a" and
        // "b".
        const std::size_t stop = std::min(text.find_first_of("\r\n", at), end);
        if (stop > at) {
            lines.push_back(text.substr(at, stop - at));
        }
        at = stop + 1;
    }
    return lines;
}

} // namespace

// Date and time fields far outside any calendar make the record never due; within these
// bounds the conversion normalises them (a 13th month is next year's first), and the
// arithmetic on them cannot overflow.
constexpr int kFieldBound = 1'000'000;

// A field out of bounds clears valid and becomes 0 instead of reaching mktime.
int Bounded(int value, bool& valid) {
    if (value > kFieldBound || value < -kFieldBound) {
        valid = false;
        return 0;
    }
    return value;
}

// Reads "M/D/Y H:MM" with an optional AM or PM, a space or '-' before the time. It returns false
// only when neither separator is found; any other fault leaves it true with valid cleared.
bool ParseTickerDate(const std::string& line, std::time_t& out, bool& valid) {
    std::size_t separator = line.find(' ');
    if (separator == std::string::npos) {
        separator = line.find('-');
    }
    if (separator == std::string::npos) {
        return false;
    }
    bool digits = false;
    std::size_t at = 0;
    const int month = ReadInt(line, at, digits);
    valid = digits && at < line.size() && line[at] == '/';
    ++at;
    const int day = ReadInt(line, at, digits);
    valid = valid && digits && at < line.size() && line[at] == '/';
    ++at;
    const int year = ReadInt(line, at, digits);
    valid = valid && digits;

    // The time starts after the first separator, past any further spaces and dashes.
    at = separator;
    while (at < line.size() && (line[at] == ' ' || line[at] == '-')) {
        ++at;
    }
    const std::size_t hourStart = at;
    int hour = ReadInt(line, at, digits);
    valid = valid && digits && at < line.size() && line[at] == ':';
    ++at;
    const int minute = ReadInt(line, at, digits);
    valid = valid && digits;
    const int boundedMonth = Bounded(month, valid);
    const int boundedDay = Bounded(day, valid);
    const int boundedYear = Bounded(year, valid);
    hour = Bounded(hour, valid);
    const int boundedMinute = Bounded(minute, valid);
    // Only an 'M' at or after the hour is considered. For example, "7:05 PM" gives hour 19 and
    // "12:30 AM" gives hour 0.
    const std::size_t m = line.find('M', hourStart);
    if (m != std::string::npos && m > 0) {
        const bool pm = line[m - 1] == 'P';
        const bool am = line[m - 1] == 'A';
        // 12 PM is noon and 12 AM midnight; other PM hours are 12 later.
        if (pm && hour != 12) {
            hour += 12;
        } else if (am && hour == 12) {
            hour = 0;
        }
    }
    std::tm broken{};
    broken.tm_year = boundedYear - 1900;
    broken.tm_mon = boundedMonth - 1;
    broken.tm_mday = boundedDay;
    broken.tm_hour = hour;
    broken.tm_min = boundedMinute;
    broken.tm_sec = 0;
    // With isdst 0, mktime reads the fields as local standard time and normalises any overflow.
    broken.tm_isdst = 0;
    const std::time_t converted = std::mktime(&broken);
    if (converted == static_cast<std::time_t>(-1)) {
        valid = false;
    }
    out = converted;
    return true;
}

bool ParseTickerFile(const std::string& text, std::vector<TickerItem>& items) {
    items.clear();
    const std::vector<std::string> lines = SplitLines(text);
    // Five lines make an item, and a trailing group shorter than five is ignored. A date line with
    // no separator fails the whole file, leaving the items already read in `items`.
    for (std::size_t first = 0; first + 5 <= lines.size(); first += 5) {
        TickerItem item;
        bool startValid = true;
        bool endValid = true;
        if (!ParseTickerDate(lines[first], item.start, startValid) ||
            !ParseTickerDate(lines[first + 1], item.end, endValid)) {
            return false;
        }
        item.valid = startValid && endValid;
        std::size_t at = 0;
        bool digits = false;
        // A duration with no digits reads as 0, so the item is skipped for any counter of 0 or
        // more.
        item.duration = ReadInt(lines[first + 2], at, digits);
        item.tag = lines[first + 3];
        item.text = lines[first + 4];
        items.push_back(std::move(item));
    }
    return true;
}

// Appends to `text` without clearing it. The separator goes before every item after the first, and
// also before the first when `text` already held something. An item shows only while valid, tagged
// with an accepted tag, between start and end inclusive, and while counter is below its duration.
void ComposeText(const std::vector<TickerItem>& items, int counter,
                 const std::vector<std::string>& tags, std::time_t now, std::string& text) {
    for (const TickerItem& item : items) {
        const bool accepted = std::find(tags.begin(), tags.end(), item.tag) != tags.end();
        if (!item.valid || !accepted || now < item.start || item.end < now ||
            counter >= item.duration) {
            continue;
        }
        if (!text.empty()) {
            text += kSeparator;
        }
        text += item.text;
    }
}

// A line that fits comes back whole, and scroll is left unchanged. For example, with a
// 10-character line, fitting 4 and scroll 8, the last 2 characters are followed by " ... " and the
// whole line, and scroll becomes 9; on the call after that it wraps from 10 to 0.
std::string ScrollText(const std::string& line, std::size_t fitting, std::size_t& scroll) {
    if (fitting >= line.size()) {
        return line;
    }
    if (scroll >= line.size()) {
        scroll = 0;
    }
    std::string shown = line.substr(scroll);
    if (shown.size() < fitting) {
        shown += kSeparator;
        shown += line;
    }
    ++scroll;
    if (scroll >= line.size()) {
        scroll = 0;
    }
    return shown;
}

} // namespace tabrovo
