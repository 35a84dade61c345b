#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/GameScreen.h"

#include <algorithm>
#include <cstdint>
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

// The screen as one prepared picture, read by copying rows as a shared-memory capture does,
// so that a benchmark on a large window measures the search and not a slow fake.
class PictureCapture final : public ScreenCapture {
public:
    explicit PictureCapture(Bitmap screen) : screen_(std::move(screen)) {}
    bool CaptureInto(const Rect& rect, Bitmap& target) override {
        if (rect.IsEmpty()) {
            return false;
        }
        target.Reshape(rect.Width(), rect.Height());
        const int left = std::max(rect.left, 0);
        const int right = std::min(rect.right, screen_.Width());
        for (int y = 0; y < rect.Height(); ++y) {
            std::uint32_t* row = target.Row(y);
            const int sy = rect.top + y;
            if (sy < 0 || sy >= screen_.Height() || right <= left) {
                std::fill(row, row + rect.Width(), 0U);
                continue;
            }
            // Each pixel written once, as a capture does: what lies off the screen reads black.
            std::fill(row, row + (left - rect.left), 0U);
            std::copy(screen_.Row(sy) + left, screen_.Row(sy) + right, row + (left - rect.left));
            std::fill(row + (right - rect.left), row + rect.Width(), 0U);
        }
        return true;
    }
    int Depth() const override { return 24; }

private:
    Bitmap screen_;
};

// A browser window maximised on a screen of the given size, showing the practice table's
// betting page at a device scale below a 24-pixel title bar; the rest of the page is the
// site's dark background.
struct MaximisedTable {
    FakeDesktop desktop;
    std::unique_ptr<PictureCapture> capture;
    EmbeddedBitmapResources resources{ProgramBitmaps()};
    Mouse mouse{desktop, desktop, desktop, 1};
    std::unique_ptr<GameScreen> screen;
    bool ready = false;

    MaximisedTable(Size size, int scalePercent) : desktop(size, 24) {
        const auto page =
            LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/practice-table/betting.png");
        if (!page) {
            return;
        }
        const Bitmap drawn = scalePercent == 100 ? *page : EnlargedPage(*page, scalePercent);
        Bitmap picture(size.width, size.height, page->GetPixel(0, page->Height() - 1));
        for (int x = 0; x < size.width; ++x) {
            for (int y = 0; y < 24; ++y) {
                picture.SetPixel(x, y, 0x505050);
            }
        }
        for (int y = 0; y < drawn.Height() && y + 24 < size.height; ++y) {
            for (int x = 0; x < drawn.Width() && x < size.width; ++x) {
                picture.SetPixel(x, y + 24, drawn.GetPixel(x, y));
            }
        }
        FakeDesktop::Window window;
        window.className = "Chromium";
        window.browser = BrowserFamily::Chromium;
        window.title = "Lumora - Kessaly";
        window.rect = {0, 0, size.width, size.height};
        desktop.AddWindow(window);
        capture = std::make_unique<PictureCapture>(std::move(picture));
        screen =
            std::make_unique<GameScreen>(desktop, *capture, desktop, desktop, mouse, resources);
        // A whole rotation: the game is found 1:1, or its scale is decided.
        for (int i = 0; i < 6; ++i) {
            ready = screen->Locate() || ready;
            if (scalePercent != 100 && screen->drawScale == scalePercent) {
                ready = true;
            }
        }
    }
};

// Every reading scans the next region of the rotation, on a maximised 1920 x 1080 browser
// whose page is drawn at 150 %: the 1:1 search fails and the scaled one decides the scale.
void BM_Locate_Scaled(benchmark::State& state) {
    MaximisedTable table({1920, 1080}, 150);
    if (!table.ready) {
        state.SkipWithError("the scale of the table was not decided");
        return;
    }
    for (auto _ : state) {
        table.screen->found = false;
        benchmark::DoNotOptimize(table.screen->Locate());
    }
    if (table.screen->drawScale != 150) {
        state.SkipWithError("the scale was lost");
    }
}
BENCHMARK(BM_Locate_Scaled)->Name("BM_Locate/scaled")->Unit(benchmark::kMicrosecond);

// The rotation on a maximised 3840 x 2160 browser showing the table 1:1 in its corner.
void BM_Locate_Rotation4k(benchmark::State& state) {
    MaximisedTable table({3840, 2160}, 100);
    if (!table.ready) {
        state.SkipWithError("the practice table was not located");
        return;
    }
    for (auto _ : state) {
        table.screen->found = false;
        benchmark::DoNotOptimize(table.screen->Locate());
    }
}
BENCHMARK(BM_Locate_Rotation4k)->Name("BM_Locate/rotation4k")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
