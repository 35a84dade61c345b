// The history window opened on a long history: a database of one million rounds (by default;
// `--rounds N` for fewer), written by the program's own store as play writes it, then the
// window built from it and drawn once, as Options > History does.
//
// usage: tabrovo-history-window-bench [--rounds N] [--keep FOLDER] [benchmark options]
//   --keep: the history is kept in FOLDER, and taken from there when it is already written.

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

// The cells the user plays against the advice now and then.
constexpr const char* kCells[] = {"hard 16 v 10", "hard 12 v 3", "soft A,7 v 9", "pair 8,8 v 10",
                                  "hard 11 v A",  "hard 13 v 2", "soft A,6 v 2", "pair 9,9 v 7"};

// Evenings of play: 50 rounds a game, 40 games a session, every fifth round by the user and
// every twentieth a mistake of the user's.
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
        RoundRecord round;
        round.time = time;
        round.hands = {{{10, Suit::kHearts}, {6, Suit::kSpades}, {Rank::kKing, Suit::kClubs}}};
        round.dealer = {{Rank::kTen, Suit::kClubs}, {7, Suit::kDiamonds}};
        round.runningCount = i % 11 - 5;
        round.advice = RoundAction::Hit;
        round.cell = kCells[i % 8];
        round.actor = i % 5 == 0 ? Actor::User : Actor::Auto;
        round.actions = {RoundAction::Hit};
        round.outcome = i % 3 == 0 ? Outcome::Win : Outcome::Bust;
        round.resultBets = i % 3 == 0 ? 1.0 : -1.0;
        round.bet = 10;
        if (i % 20 == 0) {
            round.actions = {RoundAction::Stand};
            round.mistakes = {
                {round.cell, RoundAction::Hit, RoundAction::Stand, 0.03 + i % 7 * 0.01}};
        }
        store.RecordRound(game, std::move(round));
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
