#include "StrategyTool.h"
#include "strategy/Strategy.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace tabrovo;

constexpr int kRanks[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

std::string RankText(int rank) {
    switch (rank) {
    case 11:
        return "J";
    case 12:
        return "Q";
    case 13:
        return "K";
    case 14:
        return "A";
    default:
        return std::to_string(rank);
    }
}

// Batch input lines with two to five player cards, one dealer card, counts from -25 to 25
// and random flags, the same for every run.
std::string BatchInput(int lines) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> rank(0, 12);
    std::uniform_int_distribution<int> cards(2, 5);
    std::uniform_int_distribution<int> count(-25, 25);
    std::uniform_int_distribution<int> flags(0, 7);
    std::string input;
    for (int i = 0; i < lines; ++i) {
        const int playerCards = cards(random);
        for (int c = 0; c < playerCards; ++c) {
            if (c > 0) {
                input += ',';
            }
            input += RankText(kRanks[rank(random)]);
        }
        input += '|';
        input += RankText(kRanks[rank(random)]);
        input += '|';
        input += std::to_string(count(random));
        input += '|';
        const int flagBits = flags(random);
        input += flagBits == 0 ? "-" : "";
        input += (flagBits & 1) ? "c" : "";
        input += (flagBits & 2) ? "a" : "";
        input += (flagBits & 4) ? "i" : "";
        input += "\n";
    }
    return input;
}

void BM_DecideTwoCardHands(benchmark::State& state) {
    const StrategyOptions options{.cardCount = state.range(0) != 0};
    std::vector<std::pair<CardSet, CardSet>> hands;
    for (const int left : kRanks) {
        for (const int right : kRanks) {
            for (const int up : kRanks) {
                CardSet player;
                player.Add(Card{left, Suit::kHearts});
                player.Add(Card{right, Suit::kClubs});
                CardSet dealer;
                dealer.Add(Card{up, Suit::kSpades});
                hands.emplace_back(std::move(player), std::move(dealer));
            }
        }
    }
    int runningCount = -5;
    for (auto _ : state) {
        for (const auto& [player, dealer] : hands) {
            benchmark::DoNotOptimize(Decide(player, dealer, runningCount, options));
        }
        runningCount = runningCount == 5 ? -5 : runningCount + 1;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hands.size()));
}
BENCHMARK(BM_DecideTwoCardHands)->Arg(0)->Arg(1);

void BM_BatchLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string input = BatchInput(lines);
    for (auto _ : state) {
        std::istringstream in(input);
        std::ostringstream out;
        tool::RunBatch(in, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_BatchLines)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
