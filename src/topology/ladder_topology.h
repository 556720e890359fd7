// The ladder build: a two-deck switch, every position with its own R1 on the series deck
// and its own R2 on the shunt deck, so each position's pair of values stands on its own.
#pragma once

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/series.h"

namespace attenuator::topology {

// The design as a ladder of single parts at the ideal values: position by position its R1
// (when not the wire) and then its R2 (when it has one).
model::Build ideal_ladder(const model::IdealDesign& design);

// The ladder of values from series (with combine: each may also be two values joined, see
// append_candidates), in the same order of parts.
// Position 1 keeps R1 a wire and gets the candidate nearest to its ideal shunt, if it has
// one. Position n >= 2 gets, among every R1 of append_candidates(ideal R1) with every R2 of
// append_candidates(ideal R2) (no R2 where the position has no shunt), the pair whose
// attenuation with the load attached is closest to the position's; a tie goes to the pair
// whose input resistance is closer to the source. Single values are always among the
// candidates, so with combine no position's error is larger than without.
model::Build standard_ladder(const model::IdealDesign& design, standard::Series series,
                             bool combine);

}  // namespace attenuator::topology
