// A design from the command line as the program's one ladder calculation makes it: the
// record the report prints and the ideal values of every switch position in ohms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ladder/attenuator_design.h"
#include "model/ideal_design.h"

namespace attenuator::command_design {

// The four design values, resistances in ohms.
struct DesignParameters {
    double source_ohm = 0.0;
    double load_ohm = 0.0;
    double db_per_step = 0.0;
    std::int16_t steps = 0;
    bool mute = false;  // a mute position behind the last
};

// The largest and smallest output resistance over the positions that lose anything, as the
// report computes them, and their difference.
struct OutputExtremes {
    double max_ohm = 0.0;
    double min_ohm = 0.0;
    double delta_ohm = 0.0;
};

struct LadderDesign {
    AttenuatorDesign record{};  // the ladder's record, in kOhm, as the report prints it
    model::IdealDesign ideal;
    std::optional<OutputExtremes> extremes;  // none where no position loses anything
};

// Runs the ladder calculation on parameters, which must be buildable (the load above the
// source load times 10^(-L / 20), L the smallest loss above 0 dB), and tabulates every
// position. With a law (the loss of every position, rising, at most MAX_STEPS of them) the
// law gives the positions in place of the step and the count. A mute position, the last,
// comes behind them (at most MAX_STEPS positions in all).
LadderDesign compute_ladder_design(const DesignParameters& parameters,
                                   std::span<const double> law_db = {});

// The ladder design of the four values the dialogue entered (its loads in kOhm, as typed),
// its record computed afresh from them, so that it holds what the screen report showed; the
// loads in ohms are the kOhm times 1000. Any entered values compute (the ladder's own
// floating-point faults aside), a wiper load below S q giving unbuildable positions
// (model::unbuildable).
LadderDesign entered_ladder_design(const AttenuatorDesign& entered);

}  // namespace attenuator::command_design
