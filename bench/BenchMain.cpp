#include <benchmark/benchmark.h>

namespace tabrovo::bench {
void RegisterCaptureBenchmarks();
}

int main(int argc, char** argv) {
    tabrovo::bench::RegisterCaptureBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
