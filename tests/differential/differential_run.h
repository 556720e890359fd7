// The command line and the parallel loop shared by the differential test programs: a
// count of cases drawn from a seeded generator, split into chunks of their own seed so
// that a seed and a count name the same cases whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "number_checks.h"

namespace attenuator::differential {

inline constexpr int EXIT_STATUS_AGREED = 0;
inline constexpr int EXIT_STATUS_MISMATCH = 1;
inline constexpr int EXIT_STATUS_BAD_ARGUMENT = 2;

inline constexpr std::uint64_t DEFAULT_CASE_COUNT = 10'000'000;

struct RunOptions {
    std::uint64_t count = DEFAULT_CASE_COUNT;
    std::uint64_t seed = 0;
    unsigned threads = 0;
};

// Reads --count=N, --seed=N and --threads=N (each optional); a missing seed is drawn
// fresh, missing threads are the usable cores. Prints the usage and returns nothing
// for anything else.
std::optional<RunOptions> parse_run_options(int argc, char** argv);

// Checks one case drawn from rng; returns a description of the disagreement, if any.
using CaseCheck = std::function<std::optional<std::string>(std::mt19937_64& rng)>;

// Runs check on options.count cases over options.threads threads, printing the seed first
// and a summary last; stops at the first disagreement, prints it and the line that repeats
// the run, and returns the exit status.
int run_cases(const char* what, const RunOptions& options, const CaseCheck& check);

// The double as a C hex float ("%a"), exact and unambiguous for a report.
using testing::hex_float;

// The text in C string quotes, every byte outside printable ASCII (and the backslash and
// quote) as a three-digit octal escape, so that a failing input can be typed back.
std::string quoted_bytes(const std::string& text);

}  // namespace attenuator::differential
