// The exact worst case of a build whose every part lies within ±P % of its value. The
// attenuation rises with every series resistance and falls with every shunt, through a
// chain of dividers too, and both joins rise with each part, so its extremes lie at the
// corners: all series parts high and all shunt parts low for the most loss, the reverse for
// the least. The input resistance rises with every part: all parts high or all low.
// A grounded position (a mute position) has no attenuation figures: it passes nothing, and
// only its input, that of its chain ending in the short, has corners.
#pragma once

#include <vector>

#include "model/build.h"
#include "tolerance/band.h"
#include "tolerance/interval.h"

namespace attenuator::tolerance {

struct WorstCase {
    double nominal_attenuation_db = 0.0;  // every part at its value; 0 for a grounded position
    double nominal_input_ohms = 0.0;
    Interval attenuation_db;  // the corners: R1 low, R2 high ... R1 high, R2 low; {0, 0} grounded
    Interval input_ohms;      // all parts low ... all parts high

    // Two channels built at opposite corners: the largest possible left-right difference
    // (0 for a grounded position).
    double mismatch_db() const { return attenuation_db.width(); }
};

// The nominal values and the corners of every position, in position order. A part of value v
// is v·(1 - P/100) low and v·(1 + P/100) high. Throws std::invalid_argument for a build that
// check_build rejects or a tolerance that check_tolerance rejects.
std::vector<WorstCase> worst_case(const model::Build& build, double tolerance_percent);

}  // namespace attenuator::tolerance
