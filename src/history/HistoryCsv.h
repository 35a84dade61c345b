#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

// One field as RFC 4180 writes it: in double quotes, with its quotes doubled, when it holds a
// comma, a double quote, a carriage return or a line feed; as it is otherwise.
std::string CsvField(std::string_view text);
// One record: the fields separated by commas and ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

} // namespace tabrovo
