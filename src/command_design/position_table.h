// A design from the command line as a table of switch positions in ohms, computed by the
// program's one ladder calculation.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ladder/attenuator_design.h"

namespace attenuator::command_design {

// The four design values, resistances in ohms.
struct DesignParameters {
    double source_ohm = 0.0;
    double load_ohm = 0.0;
    double db_per_step = 0.0;
    std::int16_t steps = 0;
};

// Switch position n = 1 ... steps. Position 1 (0 dB) has the wiper at the input: R1 is a
// wire (0), and R2 the shunt that keeps the source's load, where the load is above the source.
struct Position {
    std::int16_t number = 0;
    double attenuation_db = 0.0;
    double r1_ohm = 0.0;
    std::optional<double> r2_ohm;    // none at position 1 when the load is not above the source
    std::optional<double> d_r1_ohm;  // R1 less the previous position's R1; none at position 1
    // The string build's resistor between the contacts of positions n - 1 and n, d-R1 in exact
    // terms (see string_resistor); none at position 1.
    std::optional<double> string_ohm;
    double input_ohm = 0.0;   // R1 + R2 || load, the load alone without R2
    double output_ohm = 0.0;  // R1 || R2 || load
};

// The largest and smallest output resistance over positions 2 ... steps, as the report
// computes them, and their difference.
struct OutputExtremes {
    double max_ohm = 0.0;
    double min_ohm = 0.0;
    double delta_ohm = 0.0;
};

struct IdealDesign {
    AttenuatorDesign record{};  // the ladder's record, in kOhm, as the report prints it
    std::vector<Position> positions;
    std::optional<OutputExtremes> extremes;  // none for a single position
};

// Runs the ladder calculation on parameters, which must be buildable (the load above the
// source load times 10^(-db_per_step / 20)), and tabulates every position.
IdealDesign compute_ideal_design(const DesignParameters& parameters);

}  // namespace attenuator::command_design
