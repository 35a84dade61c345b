#include "strategy/Strategy.h"

#include <charconv>

namespace tabrovo {
namespace {

constexpr int kLowestCardValue = 2;
constexpr int kLowestRowTotal = 8;
constexpr int kLowestSoftTotal = 13;
constexpr int kHighestSoftTotal = 20;
constexpr int kInsuranceCount = 3;
constexpr int kBlackjack = 21;
constexpr int kLowestMadeHand = 18;

// One of the two families of tables, so that the decision walks the same steps over both.
class Tables {
public:
    Tables(const StrategyOptions& options, int runningCount)
        : counting_(options.cardCount), runningCount_(runningCount) {}

    std::optional<Play> Hard(int row, int column) const {
        return Cell(kHardTable, kHardCountTable, row, column);
    }
    std::optional<Play> Soft(int row, int column) const {
        return Cell(kSoftTable, kSoftCountTable, row, column);
    }
    std::optional<Play> Pair(int row, int column) const {
        return Cell(kPairTable, kPairCountTable, row, column);
    }

private:
    // Empty when the row lies outside the table; the caller decides what that means.
    template <std::size_t Rows>
    std::optional<Play> Cell(std::string_view basic, const std::array<CountRow, Rows>& counted,
                             int row, int column) const {
        if (row < 0 || row >= static_cast<int>(Rows)) {
            return std::nullopt;
        }
        if (counting_) {
            return ResolveEntry(
                counted[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)],
                runningCount_);
        }
        return PlayFromLetter(basic[static_cast<std::size_t>(row * kDealerColumns + column)]);
    }

    bool counting_;
    int runningCount_;
};

} // namespace

std::optional<Play> PlayFromLetter(char letter) {
    switch (letter) {
    case 'H':
        return Play::Hit;
    case 'S':
        return Play::Stand;
    case 'D':
        return Play::DoubleDown;
    case 'P':
        return Play::Split;
    case 'X':
        return Play::FromHardTable;
    default:
        return std::nullopt;
    }
}

Play Decide(const CardSet& player, const CardSet& dealer, int runningCount,
            const StrategyOptions& options) {
    if (dealer.GetCount() == 0) {
        return Play::Stand;
    }
    const int column = CardValue(dealer.GetAt(0)) - kLowestCardValue;
    if (column < 0 || column >= kDealerColumns) {
        return Play::Stand;
    }

    const Tables tables(options, runningCount);
    const int softTotal = SoftTotal(player);
    // The hard cell is the answer unless a pair or soft lookup below replaces it, and the
    // fallback for an X in the count tables. A hand whose row lies outside the hard table
    // (two aces have row total 2) stands.
    Play hardAnswer = tables.Hard(RowTotal(player) - kLowestRowTotal, column).value_or(Play::Stand);
    // A made hand of 18 to 21 stands. The last hard row holds every total from 17 up, and
    // a soft 21 with two aces drops to the hard 11 row (the row total counts all aces low
    // once all of them high would bust): without this the count's "17 against an ace" cell
    // would hit a 20 or a blackjack, and a soft 21 of ace, ace, nine would be hit.
    const int bestTotal = softTotal <= kBlackjack ? softTotal : HardTotal(player);
    if (bestTotal >= kLowestMadeHand && bestTotal <= kBlackjack) {
        hardAnswer = Play::Stand;
    }
    std::optional<Play> answer;

    if (player.GetCount() == 2) {
        const Card& left = player.GetAt(0);
        const Card& right = player.GetAt(1);
        // A pair is two cards of the same rank, not the same value: jack and queen are not
        // split. With splitAAOnly, only aces are looked up as a pair.
        if (left.rank == right.rank) {
            if (!options.splitAAOnly || left.rank == Rank::kAce) {
                answer = tables.Pair(CardValue(left) - kLowestCardValue, column);
            }
        } else if (left.rank == Rank::kAce && right.rank < Rank::kTen) {
            answer = tables.Soft(CardValue(right) - kLowestCardValue, column);
        } else if (right.rank == Rank::kAce && left.rank < Rank::kTen) {
            answer = tables.Soft(CardValue(left) - kLowestCardValue, column);
        }
    } else {
        if (HardTotal(player) != softTotal && softTotal >= kLowestSoftTotal &&
            softTotal <= kHighestSoftTotal) {
            answer = tables.Soft(softTotal - kLowestSoftTotal, column);
        }
    }

    // A card the tables have no row for (never read from a real table) keeps the hard
    // answer rather than indexing outside a table.
    Play play = answer.value_or(hardAnswer);
    if (play == Play::FromHardTable) {
        play = hardAnswer;
    }
    if (play == Play::DoubleDown && player.GetCount() > 2) {
        play = Play::Hit;
    }
    return play;
}

Play DecideOffered(const CardSet& player, const CardSet& dealer, int runningCount,
                   const StrategyOptions& options, bool splitOffered, bool doubleOffered) {
    Play play = Decide(player, dealer, runningCount, options);
    if (play == Play::Split && !splitOffered) {
        StrategyOptions noSplit = options;
        noSplit.splitAAOnly = true;
        play = Decide(player, dealer, runningCount, noSplit);
        if (play == Play::Split) {
            play = Play::Hit;
        }
    }
    if (play == Play::DoubleDown && !doubleOffered) {
        play = Play::Hit;
    }
    return play;
}

Play ResolveEntry(CountCell cell, int runningCount) {
    if (cell.size() == 1) {
        return PlayFromLetter(cell.front()).value_or(Play::Stand);
    }
    const std::size_t space = cell.find(' ');
    if (space == std::string_view::npos || cell.size() != space + 3) {
        return Play::Stand;
    }
    int threshold = 0;
    const char* first = cell.data();
    const char* last = cell.data() + space;
    const auto [end, error] = std::from_chars(first, last, threshold);
    if (error != std::errc{} || end != last) {
        return Play::Stand;
    }
    const char letter = runningCount > threshold ? cell[space + 2] : cell[space + 1];
    return PlayFromLetter(letter).value_or(Play::Stand);
}

bool InsuranceWanted(int runningCount, const StrategyOptions& options) {
    return options.buyInsurance || runningCount >= kInsuranceCount;
}

int CountBetLevel(int runningCount) {
    if (runningCount <= 1) {
        return 0;
    }
    if (runningCount <= 5) {
        return 1;
    }
    return 2;
}

} // namespace tabrovo
