// Time to choose standard values for a whole design: the string build's search (the one
// that must stay well under a second for 64 steps in E192), the ladder build beside it, and
// the relay build's joint choice for 64 and 256 codes, with single values and with pairs.
#include <benchmark/benchmark.h>

#include "model/ideal_design.h"
#include "reference_design.h"
#include "standard/series.h"
#include "topology/ladder_topology.h"
#include "topology/relay_search.h"
#include "topology/relay_topology.h"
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

// 10 kOhm source, 100 kOhm load: 6 stages of 1 dB (64 codes) and 8 of 0.5 dB (256).
void relay_build(benchmark::State& state, int stages, double stage_db, Series series,
                 bool combine) {
    const IdealDesign design = attenuator::topology::relay_design(10e3, 100e3, stage_db, stages);
    for (auto _ : state) {
        benchmark::DoNotOptimize(attenuator::topology::choose_relay_values(
            design, series, combine,
            {attenuator::standard::DEFAULT_SLACK_DB, attenuator::topology::RELAY_WINDOW}));
    }
}

BENCHMARK_CAPTURE(string_build, e192_singles, Series::e192, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e192_pairs, Series::e192, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e24_singles, Series::e24, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(string_build, e24_pairs, Series::e24, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ladder_build, e192_singles, Series::e192, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ladder_build, e192_pairs, Series::e192, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(relay_build, stages6_e24_singles, 6, 1.0, Series::e24, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(relay_build, stages6_e24_pairs, 6, 1.0, Series::e24, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(relay_build, stages6_e96_pairs, 6, 1.0, Series::e96, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(relay_build, stages8_e24_pairs, 8, 0.5, Series::e24, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
