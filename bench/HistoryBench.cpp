#include "HistoryRounds.h"
#include "history/HistoryStore.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace tabrovo;
using bench::TypicalRound;
namespace fs = std::filesystem;

constexpr int kRounds = 100000;

// 100,000 rounds through the queue into a new database: the time until the last is
// committed (each in its own transaction, as in play), what a caller pays per round to
// enqueue it, and the database's size when the store has gone (WAL folded back in).
void BM_HistoryWrite100kRounds(benchmark::State& state) {
    char pattern[] = "/tmp/tabrovo-history-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const fs::path folder = pattern;
    double enqueueSeconds = 0.0;
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder / kHistoryFileName);
        HistoryStoreOptions options;
        options.maxQueued = kRounds;
        {
            HistoryStore store(folder, options);
            store.Flush();
            const HistoryTime start = std::chrono::system_clock::now();
            const GameId game = store.BeginGame(store.BeginSession({0, start, {}, "x11", ""}),
                                                {0, 0, start, {}, 0, 0});
            state.ResumeTiming();
            const auto enqueueStart = std::chrono::steady_clock::now();
            for (int i = 0; i < kRounds; ++i) {
                store.RecordRound(game, TypicalRound(i, start + std::chrono::seconds(8 * i)));
            }
            enqueueSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - enqueueStart)
                    .count();
            store.Flush();
            state.PauseTiming();
            if (store.State().condition != HistoryCondition::Ready) {
                state.SkipWithError(store.State().message.c_str());
            }
        }
        bytes = static_cast<double>(fs::file_size(folder / kHistoryFileName));
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    state.counters["db_bytes_per_100k_rounds"] = bytes;
    state.counters["bytes_per_round"] = bytes / kRounds;
    state.counters["enqueue_ns_per_round"] =
        enqueueSeconds * 1e9 / (static_cast<double>(state.iterations()) * kRounds);
    state.counters["rounds_per_s"] = benchmark::Counter(
        static_cast<double>(kRounds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HistoryWrite100kRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
