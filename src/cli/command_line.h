// What the command line asks of the program: the dialogue (no arguments), a design from the
// arguments, the help or the version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standard/build_figures.h"
#include "standard/series.h"

namespace attenuator::cli {

enum class Request { dialogue, design, help, version, refused };

enum class OutputFormat { report, csv, json };

// Ladder: a two-deck switch, every position its own R1 and R2. String: the series arm one
// string of resistors between adjacent contacts, every position its own R2.
using Build = standard::BuildKind;

// The Monte Carlo's builds and generator seed when none are given.
inline constexpr std::int64_t DEFAULT_TRIALS = 100000;
inline constexpr std::uint64_t DEFAULT_SEED = 1;

// A design from the command line, resistances in ohms, every value in range and the design
// buildable (the load above the source load times 10^(-db_per_step / 20)).
struct DesignRequest {
    double source_ohm = 0.0;
    double load_ohm = 0.0;
    double db_per_step = 0.0;
    std::int16_t steps = 0;
    OutputFormat format = OutputFormat::report;

    // Standard values: from this series, in this build, pairs of values where they come
    // closer, the parts list for this many channels, and in CSV the parts list alone.
    std::optional<standard::Series> series;
    Build build = Build::ladder;
    bool combine = false;
    int channels = 1;
    bool parts = false;

    // Tolerance analysis: every resistor within +-tolerance_pct percent of its value.
    std::optional<double> tolerance_pct;
    std::int64_t trials = DEFAULT_TRIALS;
    std::uint64_t seed = DEFAULT_SEED;
};

struct CommandLine {
    Request request = Request::dialogue;
    DesignRequest design;
    // With Request::refused: one line for every refused argument, each naming the option,
    // the text given and the rule, without "attenuator: " and without a line break.
    std::vector<std::string> refusals;
};

// Decides from the arguments alone, before anything is read or printed. Options as GNU
// getopt_long reads them (--opt value and --opt=value, a beginning that only one option has
// for that option); --help wins over everything.
CommandLine read_command_line(int argc, char* const* argv);

// The usage text for --help.
std::string_view usage_text() noexcept;

}  // namespace attenuator::cli
