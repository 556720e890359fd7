// Time per simulated position of the Monte Carlo tolerance analysis (64 positions, 100000
// stereo trials, the defaults) against the floor of the same work: the divider formula
// evaluated on as many pre-drawn random resistor values, two channels of R1 and R2 per trial,
// with the results stored as the analysis stores its samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "model/build.h"
#include "model/divider.h"
#include "model/ideal_design.h"
#include "reference_design.h"
#include "tolerance/monte_carlo.h"
#include "tolerance/random.h"
#include "topology/ladder_topology.h"
#include "topology/relay_topology.h"
#include "topology/string_topology.h"

namespace {

using namespace attenuator::tolerance;
using attenuator::model::Build;
using attenuator::model::IdealDesign;
using attenuator::testing::reference_design;

constexpr int POSITIONS = 64;
constexpr std::size_t TRIALS = 100000;
constexpr double SOURCE = 1.0e4;
constexpr double LOAD = 1.0e5;
constexpr double STEP_DB = 1.0;
constexpr double PERCENT = 1.0;

// Reports the time per simulated position rather than per whole analysis.
void per_position(benchmark::State& state, double positions) {
    state.counters["per_position"] = benchmark::Counter(
        positions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void monte_carlo_ladder(benchmark::State& state) {
    const Build build =
        attenuator::topology::ideal_ladder(reference_design(SOURCE, LOAD, STEP_DB, POSITIONS));
    for (auto _ : state) {
        benchmark::DoNotOptimize(monte_carlo(build, PERCENT));
    }
    per_position(state, POSITIONS);
}
BENCHMARK(monte_carlo_ladder)->Unit(benchmark::kMillisecond);

void monte_carlo_string(benchmark::State& state) {
    const Build build =
        attenuator::topology::ideal_string(reference_design(SOURCE, LOAD, STEP_DB, POSITIONS));
    for (auto _ : state) {
        benchmark::DoNotOptimize(monte_carlo(build, PERCENT));
    }
    per_position(state, POSITIONS);
}
BENCHMARK(monte_carlo_string)->Unit(benchmark::kMillisecond);

// The relay build of 6 stages of the same step: 64 codes, each a chain of the stages it
// switches in and the termination.
void monte_carlo_relay(benchmark::State& state) {
    constexpr int STAGES = 6;
    const Build build = attenuator::topology::ideal_relay(
        attenuator::topology::relay_design(SOURCE, LOAD, STEP_DB, STAGES));
    for (auto _ : state) {
        benchmark::DoNotOptimize(monte_carlo(build, PERCENT));
    }
    per_position(state, static_cast<double>(build.positions.size()));
}
BENCHMARK(monte_carlo_relay)->Unit(benchmark::kMillisecond);

// One position's resistor values for every channel build of every trial, drawn beforehand:
// R1 and R2 of the left channels, then of the right ones.
struct Drawn {
    std::vector<double> r1;
    std::vector<double> r2;
};

const Drawn& drawn() {
    static const Drawn values = [] {
        const IdealDesign ideal = reference_design(SOURCE, LOAD, STEP_DB, 24);
        Xoshiro256StarStar random = Xoshiro256StarStar::stream(1, 0);
        const double t = PERCENT / 100.0;
        Drawn result;
        for (std::size_t i = 0; i < 2 * TRIALS; ++i) {
            const double w1 = 2.0 * unit_interval(random.next()) - 1.0;
            const double w2 = 2.0 * unit_interval(random.next()) - 1.0;
            result.r1.push_back(ideal.positions.back().r1 * (1.0 + t * w1));
            result.r2.push_back(*ideal.positions.back().r2 * (1.0 + t * w2));
        }
        return result;
    }();
    return values;
}

// The floor: per channel build att = -20·log10((R2 || RL) / (R1 + R2 || RL)) and the input
// R1 + R2 || RL, per trial |left - right|, each position as one pass over the drawn values.
void divider_formula_floor(benchmark::State& state) {
    const Drawn& values = drawn();
    std::vector<double> attenuation(2 * TRIALS);
    std::vector<double> input(2 * TRIALS);
    std::vector<double> mismatch(TRIALS);
    for (auto _ : state) {
        for (int position = 0; position < POSITIONS; ++position) {
            for (std::size_t i = 0; i < 2 * TRIALS; ++i) {
                const double r1 = values.r1[i];
                const double r2 = values.r2[i];
                const double shunt = r2 * LOAD / (r2 + LOAD);
                attenuation[i] = -20.0 * std::log10(shunt / (r1 + shunt));
                input[i] = r1 + shunt;
            }
            for (std::size_t i = 0; i < TRIALS; ++i) {
                mismatch[i] = std::fabs(attenuation[i] - attenuation[TRIALS + i]);
            }
            benchmark::DoNotOptimize(attenuation.data());
            benchmark::DoNotOptimize(input.data());
            benchmark::DoNotOptimize(mismatch.data());
            benchmark::ClobberMemory();
        }
    }
    per_position(state, POSITIONS);
}
BENCHMARK(divider_formula_floor)->Unit(benchmark::kMillisecond);

// A stricter floor: the same passes with the analysis's own arithmetic, which leaves out the
// logarithm (loss ratio, input, mismatch ratio).
void divider_ratio_floor(benchmark::State& state) {
    const Drawn& values = drawn();
    const double load_conductance = 1.0 / LOAD;
    std::vector<double> ratio(2 * TRIALS);
    std::vector<double> input(2 * TRIALS);
    std::vector<double> mismatch(TRIALS);
    for (auto _ : state) {
        for (int position = 0; position < POSITIONS; ++position) {
            for (std::size_t i = 0; i < 2 * TRIALS; ++i) {
                const double conductance =
                    attenuator::model::shunt_conductance(values.r2[i], load_conductance);
                ratio[i] = attenuator::model::loss_ratio(values.r1[i], conductance);
                input[i] = attenuator::model::input_through_conductance(values.r1[i], conductance);
            }
            for (std::size_t i = 0; i < TRIALS; ++i) {
                mismatch[i] = attenuator::model::mismatch_ratio(ratio[i], ratio[TRIALS + i]);
            }
            benchmark::DoNotOptimize(ratio.data());
            benchmark::DoNotOptimize(input.data());
            benchmark::DoNotOptimize(mismatch.data());
            benchmark::ClobberMemory();
        }
    }
    per_position(state, POSITIONS);
}
BENCHMARK(divider_ratio_floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
