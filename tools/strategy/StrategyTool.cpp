/*
 * Implements a command-line tool that reads hands, counts and flags from arguments or standard
 * input, asks the strategy decision for a play, an insurance choice and a bet level, and prints
 * the results. RunTool picks a command from the first argument. Decide and chart go through
 * ParseOptions, which keeps only views into the arguments, and then through ParseHand and
 * ParseCount before calling Answer or RenderChart. Batch passes each input line through
 * ParseBatchLine and Answer, and writes an error line in place of an answer when parsing fails.
 * Every argument error goes through Fail with exit status 2.
 */
#include "StrategyTool.h"

#include <array>
#include <charconv>
#include <istream>
#include <ostream>

namespace tabrovo::tool {
namespace {

constexpr int kExitOk = 0;
// Only Fail returns this; a malformed batch line is answered on the output and leaves the status
// at 0.
constexpr int kExitBadInput = 2;

constexpr std::string_view kUsage =
    "Usage: tabrovo-strategy COMMAND [OPTION]...\n"
    "Answers the questions Tabrovo asks itself: the play for a hand, whether to buy\n"
    "insurance, and the bet the card count calls for.\n"
    "\n"
    "Commands:\n"
    "  decide --player CARDS --dealer CARDS [--count N] [--card-count]\n"
    "         [--split-aa-only] [--buy-insurance]\n"
    "      prints: <play H|S|D|P> <insurance 0|1> <count bet level 0..2>\n"
    "  batch\n"
    "      reads lines PLAYER|DEALER|COUNT|FLAGS from standard input (FLAGS: any of\n"
    "      c = card count, a = split AA only, i = buy insurance, or -) and answers each\n"
    "      in the decide format; a malformed line is answered with \"error: <reason>\"\n"
    "  chart [--count N] [--card-count] [--split-aa-only]\n"
    "      prints the hard, soft and pair tables as the decision plays them\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "CARDS is a comma list, left card first: 2..10, J, Q, K, A, and ? for a face-down\n"
    "card; an empty list means no card.\n"
    "\n"
    "Exit status:\n"
    " 0  on success,\n"
    " 2  on bad input (an unknown command or option, a bad card, count or hand).\n";

// Strips spaces and tabs from both ends, and trailing carriage returns as well, so a line read
// with CRLF endings loses its '\r'.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Accepts ? for a face-down card, a single J, Q, K or A in either case, or a whole decimal number
// from 2 to Rank::kTen. The end check rejects trailing text such as "9x", and from_chars rejects a
// leading plus or space, so "1" and "+5" both fail.
std::optional<int> ParseRank(std::string_view token) {
    if (token == "?") {
        return Rank::kFaceDown;
    }
    if (token.size() == 1) {
        switch (token.front()) {
        case 'J':
        case 'j':
            return Rank::kJack;
        case 'Q':
        case 'q':
            return Rank::kQueen;
        case 'K':
        case 'k':
            return Rank::kKing;
        case 'A':
        case 'a':
            return Rank::kAce;
        default:
            break;
        }
    }
    int rank = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), rank);
    if (error == std::errc{} && end == token.data() + token.size() && rank >= 2 &&
        rank <= Rank::kTen) {
        return rank;
    }
    return std::nullopt;
}

// The chart's column heading of a dealer card other than the ten.
char RankName(int rank) {
    // The digit arithmetic gives one character only for ranks 2 to 9; AppendHeader writes the ten
    // as "10" instead.
    return rank == Rank::kAce ? 'A' : static_cast<char>('0' + rank);
}

// A lone - means no flags. Otherwise each character must be c, a or i, so repeats like "cc" are
// allowed, but a dash mixed with letters fails.
std::optional<StrategyOptions> ParseFlags(std::string_view text, std::string& error) {
    StrategyOptions options;
    if (text == "-") {
        return options;
    }
    if (text.empty()) {
        error = "missing flags (use - for none)";
        return std::nullopt;
    }
    for (const char flag : text) {
        switch (flag) {
        case 'c':
            options.cardCount = true;
            break;
        case 'a':
            options.splitAAOnly = true;
            break;
        case 'i':
            options.buyInsurance = true;
            break;
        default:
            error = "unknown flag '" + std::string(1, flag) + "' (flags are c, a, i or -)";
            return std::nullopt;
        }
    }
    return options;
}

enum class Command { Decide, Chart };

// Options of the decide and chart commands; the chart takes no hands and no insurance.
struct CommandLine {
    // An empty optional means the option was not given; the views point into the argument span,
    // which must outlive this struct.
    std::optional<std::string_view> player;
    std::optional<std::string_view> dealer;
    std::optional<std::string_view> count;
    StrategyOptions options;
};

// Takes both --name value and --name=value, splitting at the first '='. An inline value may be
// empty, so --dealer= gives a hand with no card. A separate value is the next argument whatever it
// looks like, so --count -3 works. A repeated option keeps its last value. Options the chart does
// not take fall through as unknown, and a flag given with =value is rejected.
std::optional<CommandLine> ParseOptions(std::span<const std::string_view> args, Command command,
                                        std::string& error) {
    const bool allowHands = command == Command::Decide;
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        std::optional<std::string_view>* valueSlot = nullptr;
        if (name == "--player" && allowHands) {
            valueSlot = &line.player;
        } else if (name == "--dealer" && allowHands) {
            valueSlot = &line.dealer;
        } else if (name == "--count") {
            valueSlot = &line.count;
        }
        if (valueSlot != nullptr) {
            if (inlineValue) {
                *valueSlot = *inlineValue;
            } else if (i + 1 < args.size()) {
                *valueSlot = args[++i];
            } else {
                error = "missing value for " + std::string(name);
                return std::nullopt;
            }
            continue;
        }
        bool* flag = nullptr;
        if (name == "--card-count") {
            flag = &line.options.cardCount;
        } else if (name == "--split-aa-only") {
            flag = &line.options.splitAAOnly;
        } else if (name == "--buy-insurance" && allowHands) {
            flag = &line.options.buyInsurance;
        }
        // Reports the argument as typed, including any =value part.
        if (flag == nullptr || inlineValue) {
            error = "unknown option " + std::string(args[i]);
            return std::nullopt;
        }
        *flag = true;
    }
    return line;
}

int Fail(std::ostream& err, std::string_view reason) {
    err << "tabrovo-strategy: " << reason << "\n";
    return kExitBadInput;
}

// Checks that both hands were given before parsing either, then parses player, dealer and count in
// that order, prefixing each reason with its option name. Without --count the Query keeps a
// running count of 0.
int RunDecide(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto line = ParseOptions(args, Command::Decide, error);
    if (!line) {
        return Fail(err, error);
    }
    if (!line->player) {
        return Fail(err, "missing --player");
    }
    if (!line->dealer) {
        return Fail(err, "missing --dealer (use --dealer \"\" for no dealer card)");
    }
    Query query;
    query.options = line->options;
    auto player = ParseHand(*line->player, error);
    if (!player) {
        return Fail(err, "--player: " + error);
    }
    auto dealer = ParseHand(*line->dealer, error);
    if (!dealer) {
        return Fail(err, "--dealer: " + error);
    }
    query.player = std::move(*player);
    query.dealer = std::move(*dealer);
    if (line->count) {
        const auto count = ParseCount(*line->count, error);
        if (!count) {
            return Fail(err, "--count: " + error);
        }
        query.runningCount = *count;
    }
    out << Answer(query) << "\n";
    return kExitOk;
}

int RunChart(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto line = ParseOptions(args, Command::Chart, error);
    if (!line) {
        return Fail(err, error);
    }
    // The chart resolves plays at count 0 unless --count is given.
    int runningCount = 0;
    if (line->count) {
        const auto count = ParseCount(*line->count, error);
        if (!count) {
            return Fail(err, "--count: " + error);
        }
        runningCount = *count;
    }
    out << RenderChart(runningCount, line->options);
    return kExitOk;
}

// Builds a hand of unsuited cards, used for chart rows and for single dealer up-cards.
CardSet HandOf(std::initializer_list<int> ranks) {
    CardSet hand;
    for (const int rank : ranks) {
        hand.Add(Card{rank, Suit::kUnknown});
    }
    return hand;
}

// Dealer columns of the chart: two to ten, then the ace.
constexpr std::array<int, kDealerColumns> kDealerRanks = {2, 3, 4, 5, 6, 7, 8, 9, 10, Rank::kAce};

// resize pads the label to 12 characters, or cuts a longer one, so each row starts at the same
// column as the "Player      " heading. Each dealer cell is then two spaces and one play letter,
// three characters like the heading cells.
void AppendRow(std::string& chart, std::string_view label, const CardSet& player, int runningCount,
               const StrategyOptions& options) {
    std::string row(label);
    row.resize(12, ' ');
    for (const int dealerRank : kDealerRanks) {
        row += "  ";
        row += PlayLetter(Decide(player, HandOf({dealerRank}), runningCount, options));
    }
    chart += row;
    chart += '\n';
}

// Heading cells are three characters wide: two spaces and a rank character, or a space and "10".
void AppendHeader(std::string& chart, std::string_view title) {
    chart += title;
    chart += "\n";
    chart += "Player      ";
    for (const int dealerRank : kDealerRanks) {
        chart += dealerRank == Rank::kTen ? " 10" : std::string("  ") + RankName(dealerRank);
    }
    chart += "\n";
}

} // namespace

// Text that is empty after trimming is a hand with no card. Otherwise each comma-separated token
// is trimmed and parsed, so " 10, A " gives two cards, while an empty token, as in "A,,5" or a
// trailing comma, fails.
std::optional<CardSet> ParseHand(std::string_view text, std::string& error) {
    CardSet hand;
    text = Trim(text);
    if (text.empty()) {
        return hand;
    }
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view token = Trim(text.substr(0, comma));
        if (token.empty()) {
            error = "empty card in hand";
            return std::nullopt;
        }
        const auto rank = ParseRank(token);
        if (!rank) {
            error = "unknown rank '" + std::string(token) + "' (ranks are 2..10, J, Q, K, A, ?)";
            return std::nullopt;
        }
        // Checked before Add, so the hand never exceeds kMaxHandCards and the card past the limit
        // is the one rejected.
        if (hand.GetCount() == kMaxHandCards) {
            error = "a hand holds at most " + std::to_string(kMaxHandCards) + " cards";
            return std::nullopt;
        }
        hand.Add(Card{*rank, Suit::kUnknown});
        if (comma == std::string_view::npos) {
            return hand;
        }
        text.remove_prefix(comma + 1);
    }
}

// Trims the text and drops one leading '+', which from_chars would not accept; a '-' sign is
// parsed by from_chars itself. A value outside int gets its own reason, while a bare "+" or
// trailing text such as "3x" is not a whole number.
std::optional<int> ParseCount(std::string_view text, std::string& error) {
    text = Trim(text);
    if (text.empty()) {
        error = "missing count";
        return std::nullopt;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    int count = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (status == std::errc::result_out_of_range) {
        error = "count out of range";
        return std::nullopt;
    }
    if (status != std::errc{} || end != text.data() + text.size()) {
        error = "count is not a whole number";
        return std::nullopt;
    }
    return count;
}

// Splits on '|' into exactly four fields. The field count is checked before each store, so a fifth
// field fails at once, and a line with fewer, including an empty line, fails after the loop. For
// "10,6|10|-2|c" the player holds 10 and 6, the dealer a 10, the count is -2 and card counting is
// on.
std::optional<Query> ParseBatchLine(std::string_view line, std::string& error) {
    std::array<std::string_view, 4> fields;
    std::size_t field = 0;
    while (true) {
        const std::size_t bar = line.find('|');
        if (field == fields.size()) {
            error = "too many fields (expected PLAYER|DEALER|COUNT|FLAGS)";
            return std::nullopt;
        }
        fields[field++] = line.substr(0, bar);
        if (bar == std::string_view::npos) {
            break;
        }
        line.remove_prefix(bar + 1);
    }
    if (field != fields.size()) {
        error = "expected 4 fields PLAYER|DEALER|COUNT|FLAGS";
        return std::nullopt;
    }
    Query query;
    auto player = ParseHand(fields[0], error);
    if (!player) {
        error = "player: " + error;
        return std::nullopt;
    }
    auto dealer = ParseHand(fields[1], error);
    if (!dealer) {
        error = "dealer: " + error;
        return std::nullopt;
    }
    // Count and flag reasons carry no field prefix, unlike the hands.
    const auto count = ParseCount(fields[2], error);
    if (!count) {
        return std::nullopt;
    }
    // ParseFlags does not trim, so this also drops a trailing '\r' left by getline.
    const auto options = ParseFlags(Trim(fields[3]), error);
    if (!options) {
        return std::nullopt;
    }
    query.player = std::move(*player);
    query.dealer = std::move(*dealer);
    query.runningCount = *count;
    query.options = *options;
    return query;
}

std::string Answer(const Query& query) {
    std::string line;
    line += PlayLetter(Decide(query.player, query.dealer, query.runningCount, query.options));
    line += InsuranceWanted(query.runningCount, query.options) ? " 1 " : " 0 ";
    // The level is written as the single character '0' plus its value, which reads correctly only
    // for levels 0 to 9.
    line += static_cast<char>('0' + CountBetLevel(query.runningCount));
    return line;
}

// Each row asks Decide about a two-card hand against each dealer up-card, so the chart shows what
// the decision does for those exact cards.
std::string RenderChart(int runningCount, const StrategyOptions& options) {
    std::string chart;
    if (options.cardCount) {
        chart += "Count-index strategy at running count " + std::to_string(runningCount) + "\n";
    } else {
        chart += "Basic strategy\n";
    }
    if (options.splitAAOnly) {
        chart += "Only aces are split; other pairs play as hard totals.\n";
    }
    chart += "\n";

    AppendHeader(chart, "Hard totals");
    // Two different non-ace cards for each row, so that no pair or soft rule applies.
    AppendRow(chart, "8 or less", HandOf({6, 2}), runningCount, options);
    for (int total = 9; total <= 16; ++total) {
        // For totals 9 to 11 the cards are total-3 and 3 (6,3 up to 8,3). From 12 to 16 they are a
        // ten and total-10 (10,2 up to 10,6), never a pair or an ace.
        const int high = total > 11 ? 10 : total - 3;
        AppendRow(chart, std::to_string(total), HandOf({high, total - high}), runningCount,
                  options);
    }
    AppendRow(chart, "17", HandOf({10, 7}), runningCount, options);
    AppendRow(chart, "18 or more", HandOf({10, 8}), runningCount, options);

    chart += "\n";
    AppendHeader(chart, "Soft hands");
    for (int other = 2; other <= 9; ++other) {
        const std::string label =
            "A," + std::to_string(other) + " (" + std::to_string(11 + other) + ")";
        // The label shows the soft total, so A,7 reads "A,7 (18)".
        AppendRow(chart, label, HandOf({Rank::kAce, other}), runningCount, options);
    }

    chart += "\n";
    AppendHeader(chart, "Pairs");
    for (int rank = 2; rank <= Rank::kTen; ++rank) {
        const std::string name = std::to_string(rank);
        AppendRow(chart, name + "," + name, HandOf({rank, rank}), runningCount, options);
    }
    AppendRow(chart, "A,A", HandOf({Rank::kAce, Rank::kAce}), runningCount, options);

    chart += "\nH hit   S stand   D double down (hit with more than two cards)   P split\n";
    return chart;
}

// Answers are gathered in a string and written out each time it reaches 64 KiB, not line by line;
// the final write and flush send the rest. getline also returns a last line that has no newline,
// and every input line yields exactly one output line.
void RunBatch(std::istream& in, std::ostream& out) {
    std::string line;
    std::string answers;
    std::string error;
    constexpr std::size_t kFlushBytes = 1 << 16;
    while (std::getline(in, line)) {
        const auto query = ParseBatchLine(line, error);
        if (query) {
            answers += Answer(*query);
        } else {
            answers += "error: ";
            answers += error;
        }
        answers += '\n';
        if (answers.size() >= kFlushBytes) {
            out << answers;
            answers.clear();
        }
    }
    out << answers << std::flush;
}

// Only the first argument is the command, so --help and --version are recognized only there; after
// decide or chart they are unknown options.
int RunTool(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
            std::ostream& err) {
    if (args.empty()) {
        return Fail(err, "missing command (see 'tabrovo-strategy --help')");
    }
    const std::string_view command = args.front();
    const auto rest = args.subspan(1);
    if (command == "decide") {
        return RunDecide(rest, out, err);
    }
    if (command == "batch") {
        if (!rest.empty()) {
            return Fail(err, "batch takes no options; it reads standard input");
        }
        RunBatch(in, out);
        return kExitOk;
    }
    if (command == "chart") {
        return RunChart(rest, out, err);
    }
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return kExitOk;
    }
    if (command == "--version") {
        out << "tabrovo-strategy " << TABROVO_VERSION << "\n";
        return kExitOk;
    }
    return Fail(err,
                "unknown command '" + std::string(command) + "' (see 'tabrovo-strategy --help')");
}

} // namespace tabrovo::tool
