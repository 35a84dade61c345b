#include "ProgramBitmaps.h"
#include "board/KessalyBoard.h"
#include "image/Regions.h"
#include "image/Resample.h"
#include "journal/PlayJournal.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

// The practice table with five cards in each hand, in a browser window of the desktop.
bool ShowMixedHands(FakeDesktop& desktop) {
    const auto page =
        LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/practice-table/hands-mixed.png");
    if (!page) {
        return false;
    }
    FakeDesktop::Window window;
    window.className = "Chromium";
    window.title = "Lumora - Kessaly";
    window.content = *page;
    window.rect = {0, 0, page->Width(), page->Height()};
    desktop.AddWindow(window);
    return true;
}

// The playing table of ShowMixedHands on a fake desktop, and a board to read it.
struct MixedHandsBoard {
    FakeDesktop desktop;
    const EmbeddedBitmapResources resources{ProgramBitmaps()};
    CKessalyBoard board{BoardPlatform{desktop, desktop, desktop, desktop, resources}};

    // Shows the table and reads it once: false, with the benchmark skipped and the reason
    // said, when either fails.
    bool ReadOnce(benchmark::State& state) {
        if (!ShowMixedHands(desktop)) {
            state.SkipWithError("no fixture");
            return false;
        }
        if (!board.RunCycle(ReadFirst::Yes, PerformMoves::No) ||
            board.ShownTable().player.GetCount() != 5) {
            state.SkipWithError("the table was not read");
            return false;
        }
        return true;
    }
};

// One reading of the playing table after its capture: the special-screen tests that find
// nothing, then both hands, the buttons, the chip and the count.
void BM_Recognise(benchmark::State& state) {
    MixedHandsBoard table;
    if (!table.ReadOnce(state)) {
        return;
    }
    CKessalyBoard& board = table.board;
    for (auto _ : state) {
        board.RecogniseCapture();
        benchmark::DoNotOptimize(board.ShownTable().player.GetCount());
    }
    if (board.ShownTable().player.GetCount() != 5 || board.ShownTable().dealer.GetCount() != 5) {
        state.SkipWithError("the table read differently");
    }
}
BENCHMARK(BM_Recognise)->Unit(benchmark::kMicrosecond);

// The reader's pass over the game area of the playing table (five cards in each hand): pixel
// for pixel as captured (0), and by similarity where a compositor drew the page at 150 %
// through a bilinear filter (1), its references drawn at that scale beforehand.
void BM_ReadArea(benchmark::State& state) {
    MixedHandsBoard table;
    if (!table.ReadOnce(state)) {
        return;
    }
    const KessalyReader reader(table.resources);
    const Bitmap area = table.board.CapturedPicture();
    CExtBitmap captured;
    captured.Attach(area);
    const Placement placement{1.5, 0.5, 0.25};
    const Bitmap drawn = Resample(
        area, placement,
        {static_cast<int>(area.Width() * 1.5) + 2, static_cast<int>(area.Height() * 1.5) + 2},
        ResampleFilter::Bilinear);
    const auto read = [&] {
        return state.range(0) == 0 ? reader.Read(captured, table.board.Screen(), false)
                                   : reader.ReadResampled(drawn, placement,
                                                          ResampleFilter::Bilinear, nullptr, false);
    };
    const TableReading first = read();
    if (!first.certain || first.player.GetCount() != 5 || first.dealer.GetCount() != 5) {
        state.SkipWithError("the area was not read whole");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(read());
    }
}
BENCHMARK(BM_ReadArea)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole reading as the monitor tick makes it (capture, recognition, advice), with the
// history and the coach off (0) and on (1): on, the reading hands its table to the journal,
// whose thread infers, grades and writes to a real database meanwhile.
void BM_Reading(benchmark::State& state) {
    FakeDesktop desktop;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    if (!ShowMixedHands(desktop)) {
        state.SkipWithError("no fixture");
        return;
    }
    char pattern[] = "/tmp/tabrovo-reading-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        std::optional<HistoryStore> history;
        std::optional<PlayJournal> journal;
        CKessalyBoard board(BoardPlatform{desktop, desktop, desktop, desktop, resources});
        if (state.range(0) != 0) {
            history.emplace(folder);
            journal.emplace(&*history,
                            SessionRecord{0, std::chrono::system_clock::now(), {}, "bench", ""});
            board.SetJournal(&*journal);
        }
        for (auto _ : state) {
            if (!board.RunCycle(ReadFirst::Yes, PerformMoves::No)) {
                state.SkipWithError("the table was not read");
                break;
            }
        }
        if (board.ShownTable().player.GetCount() != 5 ||
            board.ShownTable().dealer.GetCount() != 5) {
            state.SkipWithError("the table read differently");
        }
        if (journal) {
            journal->Flush();
        }
        board.SetJournal(nullptr);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Reading)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
