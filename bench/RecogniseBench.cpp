#include "ProgramBitmaps.h"
#include "board/KessalyBoard.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"

#include <string>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

// One reading of the playing table after its capture: the special-screen tests that find
// nothing, then both hands, the buttons, the chip and the count.
void BM_Recognise(benchmark::State& state) {
    FakeDesktop desktop;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    const auto page =
        LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/practice-table/hands-mixed.png");
    if (!page) {
        state.SkipWithError("no fixture");
        return;
    }
    FakeDesktop::Window window;
    window.className = "Chromium";
    window.title = "Lumora - Kessaly";
    window.content = *page;
    window.rect = {0, 0, page->Width(), page->Height()};
    desktop.AddWindow(window);
    CKessalyBoard board(BoardPlatform{desktop, desktop, desktop, desktop, resources});
    if (!board.RunCycle(ReadFirst::Yes) || board.player.GetCount() != 5) {
        state.SkipWithError("the table was not read");
        return;
    }
    for (auto _ : state) {
        board.RecogniseCapture();
        benchmark::DoNotOptimize(board.player.GetCount());
    }
    if (board.player.GetCount() != 5 || board.dealer.GetCount() != 5) {
        state.SkipWithError("the table read differently");
    }
}
BENCHMARK(BM_Recognise)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
