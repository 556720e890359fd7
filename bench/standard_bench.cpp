// Time to choose standard values for a whole design: the string build's search (the one
// that must stay well under a second for 64 steps in E192) and the ladder build beside it,
// with single values and with pairs.
#include <benchmark/benchmark.h>

#include "model/ideal_design.h"
#include "reference_design.h"
#include "standard/series.h"
#include "topology/ladder_topology.h"
#include "topology/string_topology.h"

namespace {

using attenuator::model::IdealDesign;
using attenuator::standard::Series;
using attenuator::testing::reference_design;

// 10 kOhm source, 100 kOhm load, 1 dB steps, 64 positions: the longest switch the program
// designs.
const IdealDesign& long_design() {
    static const IdealDesign design = reference_design(10e3, 100e3, 1.0, 64);
    return design;
}

void string_build(benchmark::State& state, Series series, bool combine) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(attenuator::topology::standard_string(
            long_design(), series, combine,
            {attenuator::standard::DEFAULT_SLACK_DB, attenuator::topology::STRING_WINDOW}));
    }
}

void ladder_build(benchmark::State& state, Series series, bool combine) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(attenuator::topology::standard_ladder(
            long_design(), series, combine,
            {attenuator::standard::DEFAULT_SLACK_DB, attenuator::topology::LADDER_WINDOW}));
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
