// What the chosen standard values really do, position by position, and the worst of each
// error over the switch: the figures a builder checks before ordering resistors.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "standard/ideal_design.h"
#include "standard/resistor.h"
#include "standard/series.h"

namespace attenuator::standard {

// Ladder: every position has its own R1 and R2 on a two-deck switch. String: the series arm
// is one string of resistors between adjacent contacts, R1(n) = s_2 + ... + s_n.
enum class BuildKind { ladder, string };

// Every build, the default first.
inline constexpr BuildKind ALL_BUILDS[] = {BuildKind::ladder, BuildKind::string};

// "ladder" or "string" (exactly so) gives that build; any other text gives nothing.
constexpr std::optional<BuildKind> parse_build(std::string_view name) {
    if (name == "ladder") {
        return BuildKind::ladder;
    }
    if (name == "string") {
        return BuildKind::string;
    }
    return std::nullopt;
}

// "ladder" or "string".
constexpr std::string_view build_name(BuildKind kind) {
    return kind == BuildKind::string ? "string" : "ladder";
}

// What is soldered for one position.
struct PositionChoice {
    std::optional<Resistor> r1;               // ladder, positions 2 ... N
    std::optional<Resistor> string_resistor;  // string, positions 2 ... N: s_n
    std::optional<Resistor> r2;               // none where the position has no shunt
};

struct PositionFigures {
    int position = 0;  // 1 ... N
    // The chosen resistors as in PositionChoice, and the real R1 they make: 0 at position 1
    // (the wire), the ladder's r1 value, or the string's running sum.
    std::optional<Resistor> r1;
    std::optional<Resistor> string_resistor;
    std::optional<Resistor> r2;
    double real_r1 = 0.0;

    double target_db = 0.0;               // (n - 1) x step
    double attenuation_db = 0.0;          // with the load attached
    double attenuation_error_db = 0.0;    // attenuation_db - target_db
    std::optional<double> step_db;        // attenuation_db - that of position n - 1; none at 1
    std::optional<double> step_error_db;  // step_db - step
    double input_resistance = 0.0;        // real R1 + R2 || RL (RL alone without a shunt)
    double input_error_percent = 0.0;     // (input_resistance - S) / S x 100
    double output_resistance = 0.0;       // real R1 || R2 || RL; 0 behind the wire

    // The ideal value lay outside [LOWEST_VALUE, HIGHEST_VALUE], so no single series value
    // comes near it: the ladder's R1, the string resistor R1(n) - R1(n - 1), the shunt.
    bool r1_out_of_range = false;
    bool string_resistor_out_of_range = false;
    bool r2_out_of_range = false;
};

// The error of largest magnitude over the positions, with its sign, and where it is (the
// first such position on a tie).
struct WorstError {
    double error = 0.0;
    int position = 0;
};

struct BuildFigures {
    BuildKind kind = BuildKind::ladder;
    Series series = Series::e24;
    bool pairs = false;
    std::vector<PositionFigures> positions;
    WorstError worst_attenuation_db;
    std::optional<WorstError> worst_step_db;  // none for a single position
    WorstError worst_input_percent;
};

// The figures of design built with choices (one per position, in order; the string build
// reads string_resistor, the ladder r1). Everything is computed from the chosen values and
// the design's loads and step; the ideal values only decide the out-of-range flags.
BuildFigures figures_of(const IdealDesign& design, BuildKind kind, Series series, bool pairs,
                        const std::vector<PositionChoice>& choices);

}  // namespace attenuator::standard
