// The ladder build: a two-deck switch, every position with its own R1 and R2, so each
// position's pair of standard values is chosen on its own.
#pragma once

#include "standard/build_figures.h"
#include "standard/ideal_design.h"
#include "standard/series.h"

namespace attenuator::standard {

// Chooses R1 and R2 of every position from series (with pairs: each may also be two values
// joined, see append_candidates) and returns what they really do.
// Position 1 keeps R1 a wire and gets the candidate nearest to its ideal shunt, if it has
// one. Position n >= 2 gets, among every R1 of append_candidates(ideal R1) with every R2 of
// append_candidates(ideal R2) (no R2 where the position has no shunt), the pair whose
// attenuation with the load attached is closest to (n - 1) x step; a tie goes to the pair
// whose input resistance is closer to the source. Single values are always among the
// candidates, so with pairs no position's error is larger than without.
BuildFigures ladder_build(const IdealDesign& design, Series series, bool pairs);

}  // namespace attenuator::standard
