#include "strategy/StrategyCell.h"

#include <charconv>

namespace tabrovo {
namespace {

constexpr int kAceValue = 11;
constexpr int kLowestCard = 2;
// A soft hand of two cards or more is looked up from A,2 (13) up.
constexpr int kLowestSoftTotal = 13;

std::string ValueName(int value) {
    return value == kAceValue ? "A" : std::to_string(value);
}

// A card's value from its name ("A", "2".."10"); none for other text.
std::optional<int> ValueOf(std::string_view name) {
    if (name == "A") {
        return kAceValue;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return value;
}

// Takes `prefix` off the front of `text`; false when it is not there.
bool Consume(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

} // namespace

StrategyCell CellOf(const CardSet& player, const Card& upCard) {
    StrategyCell cell;
    cell.up = CardValue(upCard);
    if (player.GetCount() == 2 && player.GetAt(0).rank == player.GetAt(1).rank) {
        cell.row = StrategyCell::Row::Pair;
        cell.value = CardValue(player.GetAt(0));
        return cell;
    }
    const HandTotal total = BestTotal(player);
    if (total.soft && total.total >= kLowestSoftTotal) {
        cell.row = StrategyCell::Row::Soft;
        cell.value = total.total - kAceValue;
        return cell;
    }
    cell.value = total.total;
    return cell;
}

std::string RowName(const StrategyCell& cell) {
    switch (cell.row) {
    case StrategyCell::Row::Soft:
        return "soft A," + std::to_string(cell.value);
    case StrategyCell::Row::Pair:
        return "pair " + ValueName(cell.value) + "," + ValueName(cell.value);
    case StrategyCell::Row::Hard:
        break;
    }
    return "hard " + std::to_string(cell.value);
}

std::string CellName(const StrategyCell& cell) {
    return RowName(cell) + " v " + ValueName(cell.up);
}

std::optional<StrategyCell> ParseCell(std::string_view name) {
    const std::size_t versus = name.rfind(" v ");
    if (versus == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view row = name.substr(0, versus);
    const std::optional<int> up = ValueOf(name.substr(versus + 3));
    if (!up || *up < kLowestCard || *up > kAceValue) {
        return std::nullopt;
    }
    StrategyCell cell;
    cell.up = *up;
    std::optional<int> value;
    if (Consume(row, "hard ")) {
        value = ValueOf(row);
    } else if (Consume(row, "soft A,")) {
        cell.row = StrategyCell::Row::Soft;
        value = ValueOf(row);
    } else if (Consume(row, "pair ")) {
        cell.row = StrategyCell::Row::Pair;
        const std::size_t comma = row.find(',');
        if (comma != std::string_view::npos && row.substr(0, comma) == row.substr(comma + 1)) {
            value = ValueOf(row.substr(0, comma));
        }
    }
    if (!value || *value < 0) {
        return std::nullopt;
    }
    cell.value = *value;
    return cell;
}

std::pair<int, int> RowOrder(const StrategyCell& cell) {
    return {static_cast<int>(cell.row), cell.value};
}

} // namespace tabrovo
