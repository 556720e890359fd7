// The sections that the builder's options (standard values, tolerance) add to every report
// of the dialogue: the ones a design from the command line has, for the values entered.
#pragma once

#include <string>

#include "command_design/design_request.h"
#include "ladder/attenuator_design.h"

namespace attenuator::command_design {

// The text of the sections options asks for (its series, build, combine, slack, window,
// channels, tolerance, trials and seed; at least a series or a tolerance; no relay build)
// for the four values of the dialogue's record entered, as the report of a design from the
// command line has them, every line ending in a line break. Positions that the wiper load
// makes unbuildable are marked. Entered values beyond what the analyses take (loads below
// 1 ohm, a step below STEP_DB_LOWEST), a design that runs out of memory or that a
// computation refuses give two lines that say so in place of the sections. Computes with
// IEEE default results: the caller holds the floating-point traps.
std::string dialogue_sections(const DesignRequest& options, const AttenuatorDesign& entered);

}  // namespace attenuator::command_design
