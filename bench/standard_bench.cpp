// Time to choose standard values for a whole design: the string build's search (the one
// that must stay well under a second for 64 steps in E192) and the ladder build beside it,
// with single values and with pairs.
#include <benchmark/benchmark.h>

#include "standard/ladder_build.h"
#include "standard/reference_designs.h"
#include "standard/string_build.h"

namespace {

using attenuator::standard::IdealDesign;
using attenuator::standard::reference_design;
using attenuator::standard::Series;

// 10 kOhm source, 100 kOhm load, 1 dB steps, 64 positions: the longest switch the program
// designs.
const IdealDesign& long_design() {
    static const IdealDesign design = reference_design(10e3, 100e3, 1.0, 64);
    return design;
}

void string_build(benchmark::State& state, Series series, bool pairs) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(attenuator::standard::string_build(long_design(), series, pairs));
    }
}

void ladder_build(benchmark::State& state, Series series, bool pairs) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(attenuator::standard::ladder_build(long_design(), series, pairs));
    }
}

BENCHMARK_CAPTURE(string_build, e192_singles, Series::e192, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e192_pairs, Series::e192, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e24_singles, Series::e24, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e24_pairs, Series::e24, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ladder_build, e192_singles, Series::e192, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ladder_build, e192_pairs, Series::e192, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
