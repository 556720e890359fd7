// The string build: the series arm is one string of resistors between adjacent switch
// contacts, s_n between contacts n - 1 and n, so R1(n) = s_2 + ... + s_n and every choice
// of a string resistor moves every later position. Each position has its own shunt R2(n).
#pragma once

#include "model/build.h"
#include "model/ideal_design.h"
#include "standard/series.h"

namespace attenuator::topology {

// The design as a string of single parts at the ideal values: the string resistors of
// positions 2 ... N first, then the R2 of each position that has one, in position order.
// Throws std::invalid_argument unless position 1 is a wire and every later position has a
// positive finite string resistor.
model::Build ideal_string(const model::IdealDesign& design);

// The string of values from series (with combine: each may also be two values joined, see
// append_candidates), position by position its string resistor and then its shunt. Each
// shunt is the best one (see best_shunt) for the R1 that the chosen string really gives at
// its position; position 1 gets the candidate nearest to its ideal shunt, as in the ladder.
// The string is found by a search over whole strings for the smallest largest |attenuation
// error| over the positions, a beam search under a limit: at each position it grows every
// kept string by the candidates around the ideal string resistor, around the value that
// brings the sum back to the ideal R1(n), and around the values that reach an R1 for which
// a series shunt next to the ideal one is exact; it drops the strings whose error there
// exceeds the limit or whose R1(n) is more than one series step from the ideal, and keeps a
// fixed number of the rest spread over that window. The limit is lowered by halvings on a
// log scale from the best worst error known; at the end the narrowest window (1/8, 1/4, 1/2
// step) that still holds a string as good is taken, so R1 stays nearer its ideal. It starts
// from the two simple strings (each s_n nearest to its ideal; each s_n nearest to what
// brings the sum back to the ideal R1(n)) and, with combine, from the search without, and
// never returns a worse string than those.
model::Build standard_string(const model::IdealDesign& design, standard::Series series,
                             bool combine);

}  // namespace attenuator::topology
