// Nanoseconds per value of the report's number conversions and of the C library's on the
// same inputs: format_fixed_8_4 against snprintf("%8.4f") on values a report prints, and
// parse_real against strtod on answers people type.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "entry/number_reading.h"
#include "report/number_format.h"

namespace {

constexpr std::size_t INPUT_COUNT = 4096;

// Resistances of 0.1 ohm to 10 megohm, spread evenly on a log scale, and the decibel
// figures beside them: what the report's columns hold.
const std::vector<double>& report_values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> decades(-1.0, 7.0);
        std::uniform_real_distribution<double> decibels(-120.0, 0.0);
        std::vector<double> result;
        for (std::size_t i = 0; i < INPUT_COUNT; ++i) {
            result.push_back(i % 4 == 3 ? decibels(rng) : std::pow(10.0, decades(rng)));
        }
        return result;
    }();
    return values;
}

// Answers as they are typed at the four prompts: loads in ohms, decibels per step, the
// number of steps; plain, with a point, with an exponent, with blanks around.
const std::vector<std::string>& typed_answers() {
    static const std::vector<std::string> answers = [] {
        const char* const forms[] = {"10000", "4700", "47e3", "2.2E4",   " 100000", "600",
                                     "1.5",   "2",    "0.75", "3 ",      "-2",      "24",
                                     "64",    "12",   "1e4",  "22000.0", "0.5",     "150"};
        std::mt19937_64 rng(2);
        std::vector<std::string> result;
        for (std::size_t i = 0; i < INPUT_COUNT; ++i) {
            result.emplace_back(forms[rng() % std::size(forms)]);
        }
        return result;
    }();
    return answers;
}

// Reports the time per converted value rather than per pass over all of them.
void count_values(benchmark::State& state, std::size_t per_iteration) {
    state.counters["per_value"] = benchmark::Counter(
        static_cast<double>(per_iteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void format_fixed_8_4(benchmark::State& state) {
    const auto& values = report_values();
    char text[attenuator::FIXED_TEXT_MAX];
    for (auto _ : state) {
        for (const double value : values) {
            benchmark::DoNotOptimize(attenuator::format_fixed_8_4(value, text));
            benchmark::ClobberMemory();
        }
    }
    count_values(state, values.size());
}
BENCHMARK(format_fixed_8_4);

void snprintf_8_4f(benchmark::State& state) {
    const auto& values = report_values();
    char text[attenuator::FIXED_TEXT_MAX + 1];
    for (auto _ : state) {
        for (const double value : values) {
            benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%8.4f", value));
            benchmark::ClobberMemory();
        }
    }
    count_values(state, values.size());
}
BENCHMARK(snprintf_8_4f);

void parse_real(benchmark::State& state) {
    const auto& answers = typed_answers();
    for (auto _ : state) {
        for (const auto& answer : answers) {
            benchmark::DoNotOptimize(attenuator::parse_real(answer.c_str()));
        }
    }
    count_values(state, answers.size());
}
BENCHMARK(parse_real);

void strtod_answers(benchmark::State& state) {
    const auto& answers = typed_answers();
    for (auto _ : state) {
        for (const auto& answer : answers) {
            benchmark::DoNotOptimize(std::strtod(answer.c_str(), nullptr));
        }
    }
    count_values(state, answers.size());
}
BENCHMARK(strtod_answers);

}  // namespace

BENCHMARK_MAIN();
