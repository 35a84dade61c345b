#pragma once

#include <string>
#include <string_view>

namespace tabrovo {

// The text with A to Z made lower case and every other byte as it is; the program's texts
// compare in ASCII case only, whatever the user's locale.
std::string ToLowerAscii(std::string_view text);

// The number with this many decimals, a point before them whatever the user's locale ("14.5").
std::string FormatFixed(double value, int decimals);

} // namespace tabrovo
