#include "ProgramBitmaps.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/GameScreen.h"

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

// A browser window showing the practice table's betting scene, on the fake desktop so that
// no display is needed; the screen reads exactly the pixels a real capture gives.
struct TableOnDesktop {
    FakeDesktop desktop{{1920, 1080}, 24};
    EmbeddedBitmapResources resources{ProgramBitmaps()};
    Mouse mouse{desktop, desktop, desktop, 1};
    GameScreen screen{desktop, desktop, desktop, desktop, mouse, resources};
    bool ready = false;

    TableOnDesktop() {
        const auto page =
            LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/practice-table/betting.png");
        if (!page) {
            return;
        }
        FakeDesktop::Window window;
        window.className = "Chromium";
        window.title = "Lumora - Kessaly";
        // The page inside a 4-pixel frame under a 24-pixel title bar.
        window.content = Bitmap(page->Width() + 8, page->Height() + 28, 0x505050);
        for (int y = 0; y < page->Height(); ++y) {
            for (int x = 0; x < page->Width(); ++x) {
                window.content.SetPixel(x + 4, y + 24, page->GetPixel(x, y));
            }
        }
        window.rect = {300, 200, 300 + window.content.Width(), 200 + window.content.Height()};
        desktop.AddWindow(window);
        for (int i = 0; i < 6 && !ready; ++i) {
            ready = screen.Locate();
        }
    }
};

void BM_Locate_Tracking(benchmark::State& state) {
    TableOnDesktop table;
    if (!table.ready) {
        state.SkipWithError("the practice table was not located");
        return;
    }
    for (auto _ : state) {
        if (!table.screen.Locate() || table.screen.searchPhase != 7) {
            state.SkipWithError("lost the table while tracking");
            break;
        }
    }
}
BENCHMARK(BM_Locate_Tracking)->Name("BM_Locate/tracking")->Unit(benchmark::kMicrosecond);

// Every reading scans the next region of the rotation, as after the game was lost.
void BM_Locate_Rotation(benchmark::State& state) {
    TableOnDesktop table;
    if (!table.ready) {
        state.SkipWithError("the practice table was not located");
        return;
    }
    for (auto _ : state) {
        table.screen.found = false;
        benchmark::DoNotOptimize(table.screen.Locate());
    }
}
BENCHMARK(BM_Locate_Rotation)->Name("BM_Locate/rotation")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
