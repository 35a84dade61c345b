#include "base/Text.h"

#include <charconv>

namespace tabrovo {

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string FormatFixed(double value, int decimals) {
    // to_chars, unlike printf, ignores the locale the user interface set.
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::string("?");
}

} // namespace tabrovo
