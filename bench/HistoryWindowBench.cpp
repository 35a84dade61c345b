// The history window opened on a long history: a database of one million rounds (by default;
// `--rounds N` for fewer), written by the program's own store as play writes it, then the
// window built from it and drawn once, as Options > History does.
//
// usage: tabrovo-history-window-bench [--rounds N] [--keep FOLDER] [benchmark options]
//   --keep: the history is kept in FOLDER, and taken from there when it is already written.

#include "HistoryRounds.h"
#include "app/HistoryWindow.h"
#include "history/HistoryStore.h"

#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace tabrovo;
namespace fs = std::filesystem;

int gRounds = 1000000;
fs::path gFolder;

// Evenings of play: 50 rounds a game, 40 games a session.
void WriteHistory(const fs::path& folder, int rounds) {
    HistoryStoreOptions options;
    options.maxQueued = 100000;
    HistoryStore store(folder, options);
    HistoryTime time = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
    SessionId session;
    GameId game;
    for (int i = 0; i < rounds; ++i) {
        time += std::chrono::seconds(8);
        if (i % 2000 == 0) {
            session = store.BeginSession({0, time, {}, "X11 (xcb)", "CardCount=0"});
        }
        if (i % 50 == 0) {
            game = store.BeginGame(session, {0, 0, time, {}, 0, 0});
        }
        store.RecordRound(game, bench::TypicalRound(i, time));
        if (i % 50 == 49) {
            store.EndGame(game, time, 100, i % 3 == 0 ? 40 : -30);
        }
        if (i % 10000 == 9999) {
            // Keeps the queue short.
            store.Flush();
        }
    }
    store.Flush();
}

// Opened, and drawn once: the tokens over games are there at once; the charts of the rounds
// follow when their count is done (BM_HistoryWindowComplete).
void BM_HistoryWindowOpen(benchmark::State& state) {
    const fs::path database = gFolder / kHistoryFileName;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<HistoryWindow>(database);
        window->resize(1400, 900);
        const QPixmap drawn = window->grab();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(drawn.width());
        if (!window->Problem().isEmpty()) {
            state.SkipWithError(window->Problem().toStdString().c_str());
            break;
        }
        // Waits for the count outside the time measured.
        window.reset();
    }
    state.counters["rounds"] = gRounds;
}
BENCHMARK(BM_HistoryWindowOpen)->Unit(benchmark::kMillisecond)->UseManualTime();

// Until every chart is drawn.
void BM_HistoryWindowComplete(benchmark::State& state) {
    const fs::path database = gFolder / kHistoryFileName;
    for (auto _ : state) {
        HistoryWindow window(database);
        window.resize(1400, 900);
        if (!window.WaitForFigures()) {
            state.SkipWithError("the rounds were not counted");
            break;
        }
        const QPixmap drawn = window.grab();
        benchmark::DoNotOptimize(drawn.width());
        // For a look at it: TABROVO_HISTORY_SCREENSHOT=file.png.
        if (const QString shot = qEnvironmentVariable("TABROVO_HISTORY_SCREENSHOT");
            !shot.isEmpty()) {
            drawn.save(shot);
        }
    }
    state.counters["rounds"] = gRounds;
}
BENCHMARK(BM_HistoryWindowComplete)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    fs::path keep;
    for (int i = 1; i + 1 < argc;) {
        const bool rounds = std::strcmp(argv[i], "--rounds") == 0;
        const bool kept = std::strcmp(argv[i], "--keep") == 0;
        if (!rounds && !kept) {
            ++i;
            continue;
        }
        if (rounds) {
            gRounds = std::atoi(argv[i + 1]);
        } else {
            keep = argv[i + 1];
        }
        for (int j = i; j + 2 <= argc; ++j) {
            argv[j] = argv[j + 2];
        }
        argc -= 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    char pattern[] = "/tmp/tabrovo-history-window-bench-XXXXXX";
    if (!keep.empty()) {
        fs::create_directories(keep);
        gFolder = keep;
    } else if (mkdtemp(pattern) != nullptr) {
        gFolder = pattern;
    } else {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    if (keep.empty() || !fs::exists(gFolder / kHistoryFileName)) {
        WriteHistory(gFolder, gRounds);
    }
    std::fprintf(stderr, "history of %d rounds written in %.1f s (%.1f MB)\n", gRounds,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 static_cast<double>(fs::file_size(gFolder / kHistoryFileName)) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (keep.empty()) {
        fs::remove_all(gFolder);
    }
    return 0;
}
