#include <benchmark/benchmark.h>

namespace tabrovo::bench {
void RegisterCaptureBenchmarks();
void RegisterDesktopPictureBenchmarks();
} // namespace tabrovo::bench

int main(int argc, char** argv) {
    tabrovo::bench::RegisterCaptureBenchmarks();
    tabrovo::bench::RegisterDesktopPictureBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
