#include "strategy/ExpectedValue.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tabrovo;

// What the program pays at start: a calculator for the table's rules that values every
// two-card hand against every up card (the optimal return walks all of them).
void BM_ExpectedValuesTableRules(benchmark::State& state) {
    for (auto _ : state) {
        ExpectedValueCalculator calculator(Rules::Table());
        benchmark::DoNotOptimize(calculator.OptimalReturn());
    }
}
BENCHMARK(BM_ExpectedValuesTableRules)->Unit(benchmark::kMillisecond);

// The published reference rules have no five-card rule, so hands and the dealer draw deeper.
void BM_ExpectedValuesReferenceRules(benchmark::State& state) {
    for (auto _ : state) {
        ExpectedValueCalculator calculator(Rules::Reference());
        benchmark::DoNotOptimize(calculator.OptimalReturn());
    }
}
BENCHMARK(BM_ExpectedValuesReferenceRules)->Unit(benchmark::kMillisecond);

// Grading the program's own tables over a whole round once the values are known.
void BM_ProgramStrategyReturn(benchmark::State& state) {
    ExpectedValueCalculator calculator(Rules::Table());
    calculator.OptimalReturn();
    const PlayChooser program = ProgramBasicStrategy();
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculator.StrategyReturn(program));
    }
}
BENCHMARK(BM_ProgramStrategyReturn)->Unit(benchmark::kMillisecond);

} // namespace
