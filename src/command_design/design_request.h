// What a design from the command line asks of the program: the four design values, the
// output format, and the standard-value and tolerance analyses that go with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table.h"
#include "matching/buy_estimate.h"
#include "standard/selection.h"
#include "standard/series.h"
#include "standard/stock.h"
#include "standard/value_set.h"
#include "topology/topologies.h"

namespace attenuator::command_design {

enum class OutputFormat { report, csv, json, svg };

// Every format, in the order the help lists them.
inline constexpr OutputFormat ALL_FORMATS[] = {OutputFormat::report, OutputFormat::csv,
                                               OutputFormat::json, OutputFormat::svg};

// "report", "csv", "json" or "svg".
std::string_view format_name(OutputFormat format);

// The format of a name as format_name writes it (exactly so); any other text gives nothing.
std::optional<OutputFormat> parse_format(std::string_view name);

// The smallest step the standard values and the tolerance analysis take, in dB. The
// dialogue's ladder takes any above 0, but a string build's first resistor is the source
// load times 1 - 10^(-D/20), about D / 8.7: a step far below this (from about 2e-307 dB at a
// 1 ohm source) leaves that resistor too small for its reciprocal, the conductance the
// analysis works with, to be finite.
inline constexpr double STEP_DB_LOWEST = 1e-300;

// The Monte Carlo's builds and generator seed when none are given.
inline constexpr std::int64_t DEFAULT_TRIALS = 100000;
inline constexpr std::uint64_t DEFAULT_SEED = 1;

// The parts list's signal across the input when none is given, in volts rms: the top of
// consumer line level.
inline constexpr double DEFAULT_LEVEL_V = 2.0;

// A step law of the builder's own: the loss of every position in dB, rising from the first
// (which may be 0 dB), at most MAX_STEPS of them; and the law as the report names it, its
// entries and ranges as they were given, each number in its shortest form.
struct StepLaw {
    std::vector<double> attenuation_db;
    std::string text;
};

// A design, resistances in ohms, buildable (see WiperLoadCheck), every value within the
// ranges its reader takes.
struct DesignRequest {
    double source_ohm = 0.0;
    double load_ohm = 0.0;
    // Equal steps: db_per_step and steps; with a law, which the relay build does not take,
    // those are 0 and the law gives every position.
    double db_per_step = 0.0;
    std::int16_t steps = 0;  // none (0) in the relay build, whose positions are its codes
    std::optional<StepLaw> law;
    // A mute position behind the last (the law's text then ends in it): it counts among the
    // MAX_STEPS positions; in the relay build, one more relay that ties the output to ground.
    bool mute = false;
    int stages = 0;  // the relay build's stages, RELAY_STAGES_MIN ... MAX; else 0
    OutputFormat format = OutputFormat::report;

    // Standard values: from this series, in this build (ladder: a two-deck switch, every
    // position its own R1 and R2; string: the series arm one string of resistors between
    // adjacent contacts; relay, which designs on its own: relay-switched stages), any
    // resistor two values joined where that comes closer, the parts list for this many
    // channels with the power at this level, and in CSV the parts list alone.
    std::optional<standard::Series> series;
    topology::BuildKind build = topology::BuildKind::ladder;
    bool combine = false;
    // The choice's rule: its slack in dB and its window (none: the build's default).
    double slack_db = standard::DEFAULT_SLACK_DB;
    std::optional<int> window;
    int channels = 1;
    double level_v = DEFAULT_LEVEL_V;  // the parts list's power is taken at this input
    bool parts = false;
    // The resistors on hand (--stock, its file as given, read into stock before the design is
    // computed): the parts list takes its pieces from them, and with stock_only the values
    // are chosen from theirs in place of a series.
    std::optional<std::string> stock_file;
    std::optional<standard::Stock> stock;
    bool stock_only = false;
    // In CSV, where the stock's pieces go (--assignment) in place of the positions.
    bool assignment = false;

    // Tolerance analysis: every resistor within +-tolerance_pct percent of its value.
    std::optional<double> tolerance_pct;
    std::int64_t trials = DEFAULT_TRIALS;
    std::uint64_t seed = DEFAULT_SEED;
    // The threads the analysis shares its random builds among; none: every processor the
    // program may run on. The output is the same for any number.
    std::optional<int> threads;
    // With standard values, a tolerance and two channels or more: how many pieces of each
    // value to buy so that, measured, channels matched within match_db dB can be picked; the
    // effort is the program's, or the fuzzer's smaller one.
    std::optional<double> match_db;
    matching::BuyEffort match_effort;
};

// The JSON parameters that give the design: source_ohm, load_ohm, db_per_step, then steps,
// or in the relay build stages; with a law, law_db (the loss of every position) in place of
// db_per_step and steps, its mute position null; then mute, true, where there is one.
std::vector<formats::Field> design_parameters(const DesignRequest& request);

// Whether the request asks for standard values: a series, or the stock's values.
bool chooses_values(const DesignRequest& request);

// The values the request's standard values are chosen from: its series, or with stock_only
// the stock's (which has pieces, as reading it makes sure); none without standard values.
std::optional<standard::ValueSet> choice_values(const DesignRequest& request);

// The rule the request's standard values are chosen by, the window settled for its build.
standard::ChoiceRule choice_rule(const DesignRequest& request);

// Whether a wiper load builds a design of one source and least loss: the step of equal
// steps, the smallest loss above 0 dB of a law. The position with it has the largest divider
// value; a wiper load not above it gives a negative or infinite R2 there. The check is made
// in kOhm on the record the ladder calculation takes, as R2 needs it. A design without loss
// (a single position at 0 dB) has no such position, so any wiper load builds that; the
// count does not enter it otherwise.
class WiperLoadCheck {
  public:
    WiperLoadCheck(double source_ohm, double least_loss_db);

    bool builds(double load_ohm) const;
    // The divider value of step 2 in ohms, which a wiper load must be above.
    double limit_ohm() const;

  private:
    double source_ohm_;
    double least_loss_db_;
    double limit_kohm_;
};

}  // namespace attenuator::command_design
