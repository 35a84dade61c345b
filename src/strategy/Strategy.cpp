#include "strategy/Strategy.h"

#include <charconv>

namespace tabrovo {
namespace {

constexpr int kLowestCardValue = 2;
constexpr int kLowestRowTotal = 8;
constexpr int kLowestSoftTotal = 13;
constexpr int kHighestSoftTotal = 20;
constexpr int kInsuranceCount = 3;
constexpr int kLowestMadeHand = 18;

// The rows as the tables are written, for a trace.
constexpr const char* kHardRowNames[] = {"8 or less", "9",  "10", "11", "12",
                                         "13",        "14", "15", "16", "17 or more"};
constexpr const char* kSoftRowNames[] = {"A,2", "A,3", "A,4", "A,5", "A,6", "A,7", "A,8", "A,9"};
constexpr const char* kPairRowNames[] = {"2,2", "3,3", "4,4", "5,5",   "6,6",
                                         "7,7", "8,8", "9,9", "10,10", "A,A"};
constexpr const char* kColumnNames[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "A"};
constexpr const char* kSplitAcesOnlyNote = "only aces are split (\"split aces only\"): the pair "
                                           "plays by its totals";

// One cell looked up, as a trace names it.
struct CellUsed {
    const char* table = "";
    const char* row = "";
    const char* column = "";
    std::string_view cell;
};

// One of the two families of tables, so that the decision walks the same steps over both.
class Tables {
public:
    Tables(const StrategyOptions& options, int runningCount)
        : counting_(options.cardCount), runningCount_(runningCount) {}

    std::optional<Play> Hard(int row, int column, CellUsed& used) const {
        return Cell("hard", kHardRowNames, kHardTable, kHardCountTable, row, column, used);
    }
    std::optional<Play> Soft(int row, int column, CellUsed& used) const {
        return Cell("soft", kSoftRowNames, kSoftTable, kSoftCountTable, row, column, used);
    }
    std::optional<Play> Pair(int row, int column, CellUsed& used) const {
        return Cell("pairs", kPairRowNames, kPairTable, kPairCountTable, row, column, used);
    }
    bool Counting() const { return counting_; }

private:
    // Empty when the row lies outside the table; the caller decides what that means.
    template <std::size_t Rows>
    std::optional<Play> Cell(const char* name, const char* const (&rowNames)[Rows],
                             std::string_view basic, const std::array<CountRow, Rows>& counted,
                             int row, int column, CellUsed& used) const {
        if (row < 0 || row >= static_cast<int>(Rows)) {
            return std::nullopt;
        }
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(column);
        used = {name, rowNames[r], kColumnNames[c], {}};
        if (counting_) {
            used.cell = counted[r][c];
            return ResolveEntry(counted[r][c], runningCount_);
        }
        used.cell = basic.substr(r * kDealerColumns + c, 1);
        return PlayFromLetter(basic[r * kDealerColumns + c]);
    }

    bool counting_;
    int runningCount_;
};

} // namespace

Play Decide(const CardSet& player, const CardSet& dealer, int runningCount,
            const StrategyOptions& options, DecisionTrace* trace) {
    const auto note = [trace](std::string text) {
        if (trace != nullptr) {
            trace->notes.push_back(std::move(text));
        }
    };
    if (dealer.GetCount() == 0) {
        note("the dealer shows no card: stand");
        return Play::Stand;
    }
    const int column = CardValue(dealer.GetAt(0)) - kLowestCardValue;
    if (column < 0 || column >= kDealerColumns) {
        note("the dealer's card is in no column of the tables: stand");
        return Play::Stand;
    }

    const Tables tables(options, runningCount);
    const HandTotal best = BestTotal(player);
    // The hard cell is the answer unless a pair or soft lookup below replaces it, and the
    // fallback for an X in the count tables. A hand whose row lies outside the hard table
    // (two aces have row total 2) stands.
    CellUsed hardCell;
    Play hardAnswer =
        tables.Hard(RowTotal(player) - kLowestRowTotal, column, hardCell).value_or(Play::Stand);
    // A made hand of 18 to 21 stands. The last hard row holds every total from 17 up, and
    // a soft 21 with two aces drops to the hard 11 row (the row total counts all aces low
    // once all of them high would bust): without this the count's "17 against an ace" cell
    // would hit a 20 or a blackjack, and a soft 21 of ace, ace, nine would be hit.
    const bool madeHand = best.total >= kLowestMadeHand && best.total <= kBlackjack;
    if (madeHand) {
        hardAnswer = Play::Stand;
    }
    std::optional<Play> answer;
    CellUsed cell;

    if (player.GetCount() == 2) {
        const Card& left = player.GetAt(0);
        const Card& right = player.GetAt(1);
        // A pair is two cards of the same rank, not the same value: jack and queen are not
        // split. With splitAAOnly, only aces are looked up as a pair.
        if (left.rank == right.rank) {
            if (!options.splitAAOnly || left.rank == Rank::kAce) {
                answer = tables.Pair(CardValue(left) - kLowestCardValue, column, cell);
            } else {
                note(kSplitAcesOnlyNote);
            }
        } else if (left.rank == Rank::kAce && right.rank < Rank::kTen) {
            answer = tables.Soft(CardValue(right) - kLowestCardValue, column, cell);
        } else if (right.rank == Rank::kAce && left.rank < Rank::kTen) {
            answer = tables.Soft(CardValue(left) - kLowestCardValue, column, cell);
        }
    } else {
        if (best.soft && best.total >= kLowestSoftTotal && best.total <= kHighestSoftTotal) {
            answer = tables.Soft(best.total - kLowestSoftTotal, column, cell);
        }
    }

    // A card the tables have no row for (never read from a real table) keeps the hard
    // answer rather than indexing outside a table.
    Play play = answer.value_or(hardAnswer);
    const bool fromHard = !answer || play == Play::FromHardTable;
    if (play == Play::FromHardTable) {
        note("the count-index cell says X: the hard table's cell decides");
        play = hardAnswer;
    }
    if (fromHard && madeHand) {
        note("a made hand of " + std::to_string(best.total) + " stands");
    }
    if (play == Play::DoubleDown && player.GetCount() > 2) {
        note("a double on more than two cards is a hit");
        play = Play::Hit;
    }
    if (trace != nullptr) {
        const CellUsed& used = fromHard && !madeHand ? hardCell : cell;
        if (fromHard && !madeHand && *used.table == '\0') {
            note("the hand has no row in the hard table: stand");
        } else if (!fromHard || !madeHand) {
            trace->table = used.table;
            trace->countTable = tables.Counting();
            trace->row = used.row;
            trace->column = used.column;
            trace->cell = std::string(used.cell);
            const std::size_t space = used.cell.find(' ');
            int threshold = 0;
            if (trace->countTable && space != std::string_view::npos &&
                std::from_chars(used.cell.data(), used.cell.data() + space, threshold).ec ==
                    std::errc{}) {
                note("the running count " + std::to_string(runningCount) + " is " +
                     (runningCount > threshold ? "above " : "not above ") +
                     std::to_string(threshold));
            }
        }
    }
    return play;
}

Play DecideOffered(const CardSet& player, const CardSet& dealer, int runningCount,
                   const StrategyOptions& options, bool splitOffered, bool doubleOffered,
                   DecisionTrace* trace) {
    Play play = Decide(player, dealer, runningCount, options, trace);
    if (play == Play::Split && !splitOffered) {
        StrategyOptions noSplit = options;
        noSplit.splitAAOnly = true;
        DecisionTrace byTotals;
        play =
            Decide(player, dealer, runningCount, noSplit, trace != nullptr ? &byTotals : nullptr);
        if (trace != nullptr) {
            std::erase(byTotals.notes, kSplitAcesOnlyNote);
            byTotals.notes.insert(byTotals.notes.begin(),
                                  "the table offers no Split: the pair plays by its totals");
            *trace = std::move(byTotals);
        }
        if (play == Play::Split) {
            if (trace != nullptr) {
                trace->notes.push_back("aces that cannot be split are hit");
            }
            play = Play::Hit;
        }
    }
    if (play == Play::DoubleDown && !doubleOffered) {
        if (trace != nullptr) {
            trace->notes.push_back("the table offers no Double: hit");
        }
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
