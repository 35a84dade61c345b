#include "platform/x11/X11Desktop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

// The board's game area and a rectangle standing for a browser window.
constexpr Rect kArea{300, 200, 300 + 510, 200 + 380};
constexpr Rect kWindow{100, 60, 100 + 1280, 60 + 960};

X11Desktop* Desktop() {
    static const std::unique_ptr<X11Desktop> desktop = X11Desktop::Open();
    return desktop.get();
}

void Capture(benchmark::State& state, Rect rect, CaptureMethod method) {
    X11Desktop& desktop = *Desktop();
    desktop.SetCaptureMethod(method);
    // As the program's readings do, each capture reuses the previous one's picture.
    Bitmap pixels;
    for (auto _ : state) {
        if (!desktop.CaptureInto(rect, pixels) || desktop.LastCaptureMethod() != method) {
            state.SkipWithError("the capture did not go the way asked for");
            break;
        }
        benchmark::DoNotOptimize(pixels.Data());
    }
    desktop.SetCaptureMethod(CaptureMethod::SharedMemory);
    state.SetBytesProcessed(state.iterations() * rect.Width() * rect.Height() * 4);
}

// The physical floor: copying as many bytes as the capture delivers, into a reused target.
// A capture's pixels come fresh from the X server, never from this process's caches, so the
// sources rotate through a pool far larger than the last-level cache.
void Memcpy(benchmark::State& state, Rect rect) {
    const std::size_t bytes = static_cast<std::size_t>(rect.Width()) * rect.Height() * 4;
    constexpr std::size_t kPoolBytes = std::size_t{256} << 20;
    std::vector<std::vector<std::uint8_t>> sources(std::max<std::size_t>(2, kPoolBytes / bytes));
    for (auto& source : sources) {
        source.assign(bytes, 7);
    }
    std::vector<std::uint8_t> target(bytes);
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), sources[next].data(), bytes);
        next = (next + 1) % sources.size();
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

} // namespace

// The capture benchmarks need a display; without one they are not registered at all.
void RegisterCaptureBenchmarks() {
    benchmark::RegisterBenchmark("BM_Memcpy/area", Memcpy, kArea)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Memcpy/window", Memcpy, kWindow)
        ->Unit(benchmark::kMicrosecond);
    if (Desktop() == nullptr) {
        return;
    }
    benchmark::RegisterBenchmark("BM_Capture/area", Capture, kArea, CaptureMethod::SharedMemory)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Capture/window", Capture, kWindow, CaptureMethod::SharedMemory)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CaptureGetImage/window", Capture, kWindow,
                                 CaptureMethod::Plain)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace tabrovo::bench
