#pragma once

#include <array>
#include <string_view>

namespace tabrovo {

// The six strategy tables. Columns are the dealer index (card value minus 2: column 0 a
// two, column 8 any ten-valued card, column 9 an ace). Rows: hard totals 8 (or less) to 17
// (or more); soft hands ace-2 (soft 13) to ace-9 (soft 20); pairs 2,2 to 10,10 and ace,ace.
inline constexpr int kDealerColumns = 10;
inline constexpr int kHardRows = 10;
inline constexpr int kSoftRows = 8;
inline constexpr int kPairRows = 10;

// Basic strategy: one play letter per cell, row after row; the cell of row r and column c
// is at r * kDealerColumns + c.
extern const std::string_view kHardTable;
extern const std::string_view kSoftTable;
extern const std::string_view kPairTable;

// Count-index tables: a cell is a single play letter, or "N L1L2" meaning L2 when the
// running count is above N and L1 otherwise. X sends the decision back to the hard cell.
using CountCell = std::string_view;
using CountRow = std::array<CountCell, kDealerColumns>;
extern const std::array<CountRow, kHardRows> kHardCountTable;
extern const std::array<CountRow, kSoftRows> kSoftCountTable;
extern const std::array<CountRow, kPairRows> kPairCountTable;

} // namespace tabrovo
