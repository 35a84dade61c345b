/*
 * Defines the strategy data the header declares: three basic-strategy tables, each one string of
 * play letters, and three count-index tables whose cells are short strings. Rows follow the
 * header's order (hard 8 or less to 17 or more, soft A,2 to A,9, pairs 2,2 to A,A). Columns run
 * from a dealer two to an ace, so the basic cell of row r and column c is the letter at r *
 * kDealerColumns + c. The static_asserts at the end tie each string's length to its row count, so
 * a row of letters added or dropped without changing the header stops the build.
 */
#include "strategy/StrategyTables.h"

namespace tabrovo {

// clang-format off
constexpr std::string_view kHardTable =
    "HHHHHHHHHH"  // 8 or less
    "HDDDDHHHHH"  // 9
    "DDDDDDDDHH"  // 10
    "DDDDDDDDDH"  // 11
    "HHSSSHHHHH"  // 12
    "SSSSSHHHHH"  // 13
    "SSSSSHHHHH"  // 14
    "SSSSSHHHHH"  // 15
    "SSSSSHHHHH"  // 16
    "SSSSSSSSSS"; // 17 or more

// The row is the soft hand's other card minus 2 (A,2 is row 0). For example, soft A,7 against a 9
// is row 5, column 7, offset 5 * 10 + 7 = 57, which is the 'H' in "SDDDDSSHHH".
constexpr std::string_view kSoftTable =
    "HHHDDHHHHH"  // A,2
    "HHHDDHHHHH"  // A,3
    "HHDDDHHHHH"  // A,4
    "HHDDDHHHHH"  // A,5
    "HDDDDHHHHH"  // A,6
    "SDDDDSSHHH"  // A,7
    "SSSSSSSSSS"  // A,8
    "SSSSSSSSSS"; // A,9

// Rows run 2,2 to 10,10 by value, then A,A as row 9. For example, 9,9 against a 7 is row 7, column
// 5, offset 75, the 'S' in "PPPPPSPPSS", so that pair stands instead of splitting.
constexpr std::string_view kPairTable =
    "PPPPPPHHHH"  // 2,2
    "PPPPPPHHHH"  // 3,3
    "HHHPPHHHHH"  // 4,4
    "DDDDDDDDHH"  // 5,5
    "PPPPPHHHHH"  // 6,6
    "PPPPPPHHHH"  // 7,7
    "PPPPPPPPPP"  // 8,8
    "PPPPPSPPSS"  // 9,9
    "SSSSSSSSSS"  // 10,10
    "PPPPPPPPPP"; // A,A

// The rows line up with kHardTable, and the column headings are the dealer's card. For example,
// hard 16 against a ten is row 8, column 8, "-1 HS": stand when the running count is above -1, hit
// otherwise.
const std::array<CountRow, kHardRows> kHardCountTable = {{
    //  2         3         4         5         6         7         8         9         10       A
    {"14 HD",  "9 HD",   "6 HD",   "3 HD",   "3 HD",   "15 HD",  "H",      "H",      "H",     "H"},      // 8
    {"1 HD",   "-1 HD",  "-3 HD",  "-5 HD",  "-6 HD",  "3 HD",   "8 HD",   "H",      "H",     "14 HD"},  // 9
    {"-11 HD", "-13 HD", "-14 HD", "-15 HD", "-16 HD", "-8 HD",  "-5 HD",  "-2 HD",  "2 HD",  "2 HD"},   // 10
    {"-16 HD", "-17 HD", "-17 HD", "-17 HD", "D",      "-11 HD", "-8 HD",  "-6 HD",  "-6 HD", "-2 HD"},  // 11
    {"5 HS",   "4 HS",   "2 HS",   "1 HS",   "1 HS",   "H",      "H",      "H",      "H",     "17 HS"},  // 12
    {"1 HS",   "-1 HS",  "-3 HS",  "-4 HS",  "-4 HS",  "H",      "H",      "H",      "H",     "12 HS"},  // 13
    {"-3 HS",  "-4 HS",  "-6 HS",  "-7 HS",  "-8 HS",  "15 HS",  "H",      "14 HS",  "8 HS",  "10 HS"},  // 14
    {"-6 HS",  "-7 HS",  "-8 HS",  "-10 HS", "-10 HS", "11 HS",  "10 HS",  "6 HS",   "2 HS",  "7 HS"},   // 15
    {"-8 HS",  "-10 HS", "-11 HS", "-13 HS", "-10 HS", "10 HS",  "10 HS",  "5 HS",   "-1 HS", "6 HS"},   // 16
    {"S",      "S",      "S",      "S",      "S",      "S",      "S",      "S",      "S",     "-10 HS"}, // 17
}};

// Same rows as kSoftTable. For example, A,8 against a 6 reads "-1 SD": double when the count is
// above -1, stand otherwise.
const std::array<CountRow, kSoftRows> kSoftCountTable = {{
    //  2         3         4         5         6         7         8         9         10       A
    {"11 HD",  "6 HD",   "1 HD",   "-3 HD",  "-4 HD",  "H",      "H",      "H",      "H",     "H"},      // A,2
    {"13 HD",  "7 HD",   "1 HD",   "-5 HD",  "-7 HD",  "H",      "H",      "H",      "H",     "H"},      // A,3
    {"18 HD",  "6 HD",   "1 HD",   "-5 HD",  "-10 HD", "H",      "H",      "H",      "H",     "H"},      // A,4
    {"16 HD",  "5 HD",   "-2 HD",  "-6 HD",  "D",      "H",      "H",      "H",      "H",     "H"},      // A,5
    {"1 HD",   "-4 HD",  "-9 HD",  "D",      "D",      "13 HD",  "H",      "H",      "H",     "H"},      // A,6
    {"1 SD",   "-2 SD",  "-10 SD", "-10 SD", "-13 SD", "S",      "-21 HS", "H",      "H",     "-6 HS"},  // A,7
    {"8 SD",   "3 SD",   "2 SD",   "1 SD",   "-1 SD",  "S",      "S",      "S",      "S",     "S"},      // A,8
    {"9 SD",   "8 SD",   "6 SD",   "4 SD",   "4 SD",   "17 SD",  "S",      "S",      "S",     "15 SD"},  // A,9
}};

// Under the header's rule an X defers to the hard cell. For example, 2,2 against a 2 reads "-4
// XP": split when the count is above -4, otherwise the hard row decides.
const std::array<CountRow, kPairRows> kPairCountTable = {{
    //  2         3         4         5         6         7         8         9         10       A
    {"-4 XP",  "-5 XP",  "-2 XP",  "-5 XP",  "-7 XP",  "-13 XP", "12 XP",  "X",      "X",     "X"},      // 2,2
    {"1 XP",   "-3 XP",  "-5 XP",  "-7 XP",  "-8 XP",  "P",      "-2 XP",  "X",      "X",     "X"},      // 3,3
    {"X",      "11 XP",  "2 XP",   "-2 XP",  "-2 XP",  "X",      "X",      "X",      "X",     "X"},      // 4,4
    {"X",      "X",      "X",      "X",      "X",      "-17 XP", "-17 XP", "X",      "X",     "X"},      // 5,5
    {"-3 XP",  "-6 XP",  "-7 XP",  "-9 XP",  "-10 XP", "P",      "X",      "X",      "X",     "X"},      // 6,6
    {"-10 XP", "-10 XP", "-10 XP", "-13 XP", "-13 XP", "P",      "-7 XP",  "X",      "X",     "9 XP"},   // 7,7
    {"P",      "P",      "P",      "P",      "P",      "P",      "P",      "-12 XP", "-13 PX", "-12 XP"}, // 8,8
    {"-2 XP",  "-4 XP",  "-5 XP",  "-7 XP",  "-6 XP",  "6 XP",   "-9 XP",  "-12 XP", "X",     "-1 XP"},  // 9,9
    {"S",      "S",      "S",      "S",      "S",      "S",      "S",      "S",      "S",     "S"},      // 10,10
    {"-16 XP", "-17 XP", "P",      "P",      "P",      "-15 XP", "-13 XP", "-13 XP", "-13 XP", "-11 XP"}, // A,A
}};
// clang-format on

// The header declares these extern, so the constexpr definitions keep external linkage and
// the shapes can be checked while compiling.
static_assert(kHardTable.size() == kHardRows * kDealerColumns);
// The soft string must hold 8 * 10 = 80 letters and the pair string 10 * 10 = 100. The count
// tables are shaped by std::array instead: extra initialisers fail to compile, while missing
// trailing ones become empty string_views.
static_assert(kSoftTable.size() == kSoftRows * kDealerColumns);
static_assert(kPairTable.size() == kPairRows * kDealerColumns);

} // namespace tabrovo
